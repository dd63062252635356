/*
 * Wraps an SQLite connection and its statements, throwing when opening, running, preparing,
 * binding, stepping or closing fails. A statement borrows the connection that prepared it, both to
 * run and to read error text, so it must not outlive it. Values go in through bind (indexes from
 * 1), rows advance with step, and columns come out by index from 0. Statements must be destroyed
 * before close().
 */
#include "sqlite_database.h"

#include <stdexcept>

namespace vmq::data {

namespace {

// db is null only when SQLite could not allocate a connection, hence the fixed text.
[[noreturn]] void fail(sqlite3* db, std::string_view action) {
  throw std::runtime_error(std::string(action) + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

SqliteDatabase::SqliteDatabase(const std::string& path, Mode mode) {
  sqlite3* raw = nullptr;
  const int flags = mode == Mode::read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  const int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
  // SQLite usually hands back a handle even when opening fails. Owning it before the check lets
  // fail() read its message and the unwinding close it.
  handle_.reset(raw);
  if (rc != SQLITE_OK) fail(raw, "cannot open " + path);
  sqlite3_extended_result_codes(raw, 1);
}

// Stops at the first failing statement; earlier ones stay in effect unless a transaction surrounds
// them.
void SqliteDatabase::execute(std::string_view script, std::string_view what) const {
  // sqlite3_exec wants a terminated string; the script may be a view.
  const std::string text(script);
  char* message = nullptr;
  if (sqlite3_exec(handle_.get(), text.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string error = std::string(what) + ": " + (message ? message : sqlite3_errmsg(handle_.get()));
    sqlite3_free(message);
    throw std::runtime_error(error);
  }
}

SqliteStatement SqliteDatabase::prepare(std::string_view sql) const { return SqliteStatement(handle_.get(), sql); }

void SqliteDatabase::close() {
  if (!handle_) return;
  // With a statement still unfinalized this returns SQLITE_BUSY and leaves the connection open, so
  // handle_ keeps owning it.
  if (sqlite3_close(handle_.get()) != SQLITE_OK) fail(handle_.get(), "cannot close the database");
  // Already closed: release() keeps the deleter from closing it twice, and a second close() finds
  // null and returns.
  static_cast<void>(handle_.release());
}

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) : db_(db) {
  sqlite3_stmt* raw = nullptr;
  // The length is passed because a view need not be terminated. Only the first statement in sql is
  // compiled.
  const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  statement_.reset(raw);
  check(rc, "cannot prepare \"" + std::string(sql) + "\"");
}

void SqliteStatement::check(int rc, std::string_view action) const {
  if (rc != SQLITE_OK) fail(db_, action);
}

SqliteStatement& SqliteStatement::bind(int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer may go at once. A view
  // whose data pointer is null binds NULL, not empty text.
  check(sqlite3_bind_text(statement_.get(), index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT),
        "cannot bind a parameter");
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, double value) {
  check(sqlite3_bind_double(statement_.get(), index, value), "cannot bind a parameter");
  return *this;
}

SqliteStatement& SqliteStatement::bind(int index, long long value) {
  check(sqlite3_bind_int64(statement_.get(), index, value), "cannot bind a parameter");
  return *this;
}

SqliteStatement& SqliteStatement::bind_null(int index) {
  check(sqlite3_bind_null(statement_.get(), index), "cannot bind a parameter");
  return *this;
}

int SqliteStatement::parameter_index(const std::string& marker) const {
  return sqlite3_bind_parameter_index(statement_.get(), marker.c_str());
}

bool SqliteStatement::step() {
  const int rc = sqlite3_step(statement_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(db_, "cannot run \"" + std::string(sqlite3_sql(statement_.get())) + "\"");
}

void SqliteStatement::run() {
  while (step()) {
  }
  reset();
}

// Bindings survive a reset, so a loop needs to rebind only what changes.
void SqliteStatement::reset() { sqlite3_reset(statement_.get()); }

// NULL reads as an empty string. The text is fetched before its size because fetching may convert
// the value; the size keeps embedded zero bytes.
std::string SqliteStatement::column_text(int column) const {
  const auto* text = sqlite3_column_text(statement_.get(), column);
  return text ? std::string(reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(statement_.get(), column)))
              : std::string();
}

double SqliteStatement::column_double(int column) const { return sqlite3_column_double(statement_.get(), column); }

long long SqliteStatement::column_int(int column) const { return sqlite3_column_int64(statement_.get(), column); }

}  // namespace vmq::data
