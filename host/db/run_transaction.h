#pragma once
// What a connection of a server engine keeps between its statements: the
// read-only transaction one run holds (nested runs share it), whether a
// failure may have taken the connection away, and whether a statement is
// running while the busy handler runs a window's events. The driver fills
// in how its engine begins and ends the transaction, probes the connection
// and connects once more.
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "host/db/driver.h"

namespace host::db {

class RunTransaction {
 public:
  RunTransaction(std::string engine, bool read_only) : engine_(std::move(engine)), read_only_(read_only) {}
  virtual ~RunTransaction() = default;
  RunTransaction(const RunTransaction&) = delete;
  RunTransaction& operator=(const RunTransaction&) = delete;

  void begin_run();
  void end_run() noexcept;
  bool in_run() const { return depth_ > 0; }

  // A run for as long as it lives: a statement's own when no run is open.
  using Hold = RunScope<RunTransaction>;

  // A failure may mean the connection is gone: the next statement outside
  // a run checks before it trusts it. Also called from a canceller's thread.
  void failed() noexcept { suspect_ = true; }
  // After a failure, the next statement finds out whether the connection is
  // still there and, when not, connects once more.
  void revive();

  Connection::BusyHandler set_busy_handler(Connection::BusyHandler handler) noexcept {
    return std::exchange(busy_handler_, std::move(handler));
  }
  // A copy: what the handler runs (a window's events) may replace it.
  Connection::BusyHandler busy_handler() const { return busy_handler_; }
  bool busy() const { return busy_; }
  void set_busy(bool busy) { busy_ = busy; }
  // While a statement runs on a helper thread, the handler runs a window's
  // events on this one, which may try another statement of the connection
  // in the middle of it: the client library is not made for two at once.
  void refuse_while_busy(std::string_view sql) const;

 protected:
  // The engine's reason when the transaction could not begin read-only.
  virtual std::optional<std::string> begin_transaction() = 0;
  // Undoes what the run did; a failure calls failed().
  virtual void end_transaction() noexcept = 0;
  // Whether the connection still answers.
  virtual bool probe() = 0;
  // Connects once more, throwing lost() with the engine's reason when it
  // cannot.
  virtual void reconnect() = 0;
  // Before every revive: what the engine must do first (open again an
  // attachment the last run closed).
  virtual void before_revive() {}
  void clear_suspicion() noexcept { suspect_ = false; }

  std::string lost_message(const std::string& reason) const;
  [[noreturn]] void lost(const std::string& reason) const;
  const std::string& engine_name() const { return engine_; }

 private:
  std::string engine_;
  bool read_only_;
  Connection::BusyHandler busy_handler_;
  bool busy_{false};
  int depth_{0};
  std::atomic<bool> suspect_{false};
};

}  // namespace host::db
