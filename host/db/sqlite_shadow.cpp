/*
 * Checks SQL texts by preparing them against an in-memory copy of a schema; refusal() prepares a
 * statement and never steps it. The constructor opens the connection, runs the schema and only
 * then installs the authorizer. Both members serve every call: a refusal is told apart from other
 * prepare errors by what the authorizer recorded, so each call clears that record first.
 */
#include "host/db/sqlite_shadow.h"

#include "host/db/driver.h"
#include "host/db/text_util.h"

namespace host::db {
namespace {

struct Finalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Stmt = std::unique_ptr<sqlite3_stmt, Finalizer>;

}  // namespace

SqliteShadow::SqliteShadow(const std::vector<std::string>& schema, std::vector<std::string> allowed_functions)
    : authorizer_{std::move(allowed_functions), {}} {
  sqlite3* raw = nullptr;
  const int rc =
      sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
  // Owned before the result is checked, because SQLite usually hands back a handle even when
  // opening fails, and it must still be closed.
  db_.reset(raw);
  if (rc != SQLITE_OK) {
    throw DatabaseError(std::string("SQLite: cannot open a private database to check statements in: ") +
                        (raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc)));
  }
  for (const std::string& create : schema) sqlite3_exec(db_.get(), create.c_str(), nullptr, nullptr, nullptr);
  // SQLite keeps a pointer to authorizer_. It is declared before db_, so the connection closes
  // first.
  install_reading_authorizer(db_.get(), &authorizer_);
}

std::optional<Refusal> SqliteShadow::refusal(std::string_view sql) {
  authorizer_.refused_function.clear();
  sqlite3_stmt* raw = nullptr;
  const char* tail = nullptr;
  const int rc = sqlite3_prepare_v3(db_.get(), sql.data(), static_cast<int>(sql.size()), 0, &raw, &tail);
  const Stmt stmt(raw);
  if (rc != SQLITE_OK && !authorizer_.refused_function.empty()) {
    return Refusal{Refusal::Kind::Function, to_upper_ascii(authorizer_.refused_function)};
  }
  if (rc != SQLITE_OK) return Refusal{Refusal::Kind::Unreadable, sqlite3_errmsg(db_.get())};
  // A text of blanks or comments prepares without error but yields no statement.
  if (!stmt) return Refusal{Refusal::Kind::Empty, {}};
  // For "SELECT 1; " the tail starts after 9 bytes and the blank rest yields no statement, so it
  // passes; a rest that yields one, or fails to prepare, counts as several.
  const std::size_t used = static_cast<std::size_t>(tail - sql.data());
  if (used < sql.size()) {
    sqlite3_stmt* extra = nullptr;
    const std::string_view rest = sql.substr(used);
    const int extra_rc = sqlite3_prepare_v3(db_.get(), rest.data(), static_cast<int>(rest.size()), 0, &extra, nullptr);
    const Stmt extra_stmt(extra);
    if (extra_rc != SQLITE_OK || extra_stmt) return Refusal{Refusal::Kind::Several, {}};
  }
  if (sqlite3_stmt_readonly(stmt.get()) == 0) return Refusal{Refusal::Kind::Forbidden, "a write"};
  return std::nullopt;
}

}  // namespace host::db
