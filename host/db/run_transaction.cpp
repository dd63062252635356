/*
 * Counts nested runs so that only the outermost one begins and ends the engine's transaction, and
 * checks a suspect connection only between runs.
 */
#include "host/db/run_transaction.h"

#include "host/db/read_only_check.h"

namespace host::db {

void RunTransaction::begin_run() {
  if (!read_only_) return;
  if (depth_ > 0) {
    ++depth_;
    return;
  }
  revive();
  auto refused = begin_transaction();
  if (refused) {
    // The connection may have gone since the last statement (a server
    // restarted): connect once more before giving up.
    suspect_ = true;
    revive();
    refused = begin_transaction();
  }
  if (refused) {
    suspect_ = true;
    throw DatabaseError(engine_ + ": cannot begin the read-only transaction of the run: " + *refused);
  }
  // Counted only after success, so after a throw the depth is still 0 and end_run() does nothing.
  ++depth_;
}

void RunTransaction::end_run() noexcept {
  // Depth 2 drops to 1 and returns; 1 drops to 0 and ends the transaction.
  if (depth_ == 0 || --depth_ > 0) return;
  end_transaction();
}

void RunTransaction::revive() {
  before_revive();
  // Inside a run the flag stays set for a later revive: a new connection would not hold the open
  // transaction.
  if (depth_ > 0 || !suspect_.exchange(false)) return;
  if (probe()) return;
  reconnect();
}

void RunTransaction::refuse_while_busy(std::string_view sql) const {
  if (busy_) {
    throw DatabaseError(engine_ +
                        ": the connection is busy with another statement (running: " + statement_excerpt(sql) + ")");
  }
}

std::string RunTransaction::lost_message(const std::string& reason) const {
  return engine_ + ": the connection to the database was lost and could not be made again: " + reason;
}

void RunTransaction::lost(const std::string& reason) const { throw DatabaseError(lost_message(reason)); }

}  // namespace host::db
