#include "host/db/sqlite_driver.h"

#include <sqlite3.h>

#include <exception>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "host/db/read_only_check.h"
#include "host/db/sqlite_authorizer.h"
#include "host/db/text_util.h"

namespace host::db {
namespace {

// The authorizer lives as long as the handle: a statement that outlives
// its connection may still be prepared again by SQLite (after a schema
// change), which calls the authorizer.
struct DbCloser {
  std::shared_ptr<SqliteAuthorizer> authorizer;
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct StmtFinalizer {
  void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using DbHandle = std::shared_ptr<sqlite3>;
using StmtHandle = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// Often enough to answer a cancel well within a second, rare enough that a
// step pays nothing measurable for it.
constexpr int kBusyEveryOps = 10000;

// Shared by the connection and its statements: the handler's exception
// must reach the step() it interrupted, not cross SQLite's C frames.
struct BusyState {
  Connection::BusyHandler handler;
  std::exception_ptr error;
  bool calling{false};  // SQLite forbids using the connection from inside its handler
};
using BusyHandle = std::shared_ptr<BusyState>;

// What the handler runs (a window's events) may try another statement of
// the same connection, in the middle of the one it interrupted.
void refuse_inside_busy_handler(const BusyState& busy, std::string_view sql) {
  if (busy.calling) {
    throw DatabaseError("SQLite: the connection is busy with another statement (running: " + statement_excerpt(sql) +
                        ")");
  }
}

int on_busy(void* context) noexcept {
  auto& busy = *static_cast<BusyState*>(context);
  if (busy.calling) return 0;
  busy.calling = true;
  struct Done {
    bool& calling;
    ~Done() { calling = false; }
  } done{busy.calling};
  try {
    // A copy: what the handler runs (a window's events) may replace it.
    const Connection::BusyHandler handler = busy.handler;
    return handler && !handler() ? 1 : 0;
  } catch (...) {
    busy.error = std::current_exception();
    return 1;
  }
}

class SqliteStatement final : public Statement {
 public:
  SqliteStatement(DbHandle db, BusyHandle busy, StmtHandle stmt, std::string sql)
      : db_(std::move(db)), busy_(std::move(busy)), stmt_(std::move(stmt)), sql_(std::move(sql)) {
    const int count = sqlite3_bind_parameter_count(stmt_.get());
    for (int index = 1; index <= count; ++index) {
      const char* raw = sqlite3_bind_parameter_name(stmt_.get(), index);
      // Only :NAME markers are ours; SQLite's other forms stay unbound (null).
      if (raw == nullptr || raw[0] != ':') continue;
      const std::string_view name(raw + 1);
      bool known = false;
      for (const std::string& existing : names_) known = known || iequals(existing, name);
      if (!known) names_.emplace_back(name);
      indexes_.push_back({std::string(name), index});
    }
    const int columns = sqlite3_column_count(stmt_.get());
    for (int column = 0; column < columns; ++column) {
      const char* name = sqlite3_column_name(stmt_.get(), column);
      column_names_.push_back(to_upper_ascii(name == nullptr ? "" : name));
    }
    number_text_.resize(static_cast<std::size_t>(columns));
  }

  const std::vector<std::string>& parameter_names() const override { return names_; }

  void bind_null(std::string_view name) override {
    for (int index : indexes_of(name)) check(sqlite3_bind_null(stmt_.get(), index), "binding", name);
  }
  void bind_text(std::string_view name, std::string_view value) override {
    for (int index : indexes_of(name)) {
      check(sqlite3_bind_text64(stmt_.get(), index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8),
            "binding", name);
    }
  }
  void bind_real(std::string_view name, double value) override {
    for (int index : indexes_of(name)) check(sqlite3_bind_double(stmt_.get(), index, value), "binding", name);
  }
  void bind_datetime(std::string_view name, TDateTime value) override {
    // Dates are stored as ISO text on SQLite and compare as text.
    bind_text(name, format_iso_compact(value));
  }

  bool step() override {
    if (done_) return false;
    refuse_inside_busy_handler(*busy_, sql_);
    busy_->error = nullptr;
    const int rc = sqlite3_step(stmt_.get());
    if (rc == SQLITE_ROW) {
      started_ = true;
      return true;
    }
    done_ = true;
    if (rc == SQLITE_DONE) return false;
    if (busy_->error) std::rethrow_exception(std::exchange(busy_->error, nullptr));
    throw DatabaseError(std::string("SQLite: ") + sqlite3_errmsg(db_.get()) + " (running: " + statement_excerpt(sql_) +
                        ")");
  }

  void reset() override {
    sqlite3_reset(stmt_.get());
    started_ = done_ = false;
  }

  int column_count() const override { return static_cast<int>(column_names_.size()); }
  std::string_view column_name(int column) const override { return column_names_.at(checked(column)); }
  bool column_is_null(int column) const override {
    return sqlite3_column_type(stmt_.get(), static_cast<int>(checked(column))) == SQLITE_NULL;
  }
  std::string_view column_text(int column) const override {
    const auto index = checked(column);
    // One look-up of the cell for its type and its text (see value_of).
    sqlite3_value* value = sqlite3_column_value(stmt_.get(), static_cast<int>(index));
    switch (sqlite3_value_type(value)) {
      case SQLITE_NULL:
        return {};
      case SQLITE_FLOAT:
        // SQLite's own text keeps 15 digits; ours reads back exactly.
        number_text_[index] = shortest_number(sqlite3_value_double(value));
        return number_text_[index];
      case SQLITE_BLOB: {
        const void* data = sqlite3_value_blob(value);
        const int size = sqlite3_value_bytes(value);
        return {static_cast<const char*>(data), static_cast<std::size_t>(size)};
      }
      default: {
        const unsigned char* text = sqlite3_value_text(value);
        const int size = sqlite3_value_bytes(value);
        if (text == nullptr) return {};
        return {reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)};
      }
    }
  }
  double column_real(int column) const override {
    return sqlite3_column_double(stmt_.get(), static_cast<int>(checked(column)));
  }
  CellValue column_value(int column) const override { return value_of(static_cast<int>(checked(column))); }
  void column_values(std::span<const int> columns, std::span<CellValue> out) const override {
    for (const int column : columns) checked(column);
    for (std::size_t i = 0; i < columns.size(); ++i) out[i] = value_of(columns[i]);
  }

 private:
  CellValue value_of(int column) const {
    // One look-up of the cell instead of one per sqlite3_column_* call. The
    // value is "unprotected", which makes no difference on a connection
    // opened SQLITE_OPEN_NOMUTEX (see open_sqlite).
    sqlite3_value* value = sqlite3_column_value(stmt_.get(), column);
    switch (sqlite3_value_type(value)) {
      case SQLITE_NULL:
        return {};
      case SQLITE_INTEGER:
      case SQLITE_FLOAT:
        return {CellValue::Kind::Number, sqlite3_value_double(value), {}};
      case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
        const auto size = static_cast<std::size_t>(sqlite3_value_bytes(value));
        return {CellValue::Kind::Text, 0, text == nullptr ? std::string_view{} : std::string_view(text, size)};
      }
      default:
        return {CellValue::Kind::Text, 0, column_text(column)};
    }
  }

  struct Index {
    std::string name;
    int index;
  };

  std::vector<int> indexes_of(std::string_view name) {
    if (!name.empty() && name.front() == ':') name.remove_prefix(1);
    std::vector<int> found;
    for (const Index& entry : indexes_) {
      if (iequals(entry.name, name)) found.push_back(entry.index);
    }
    if (found.empty()) {
      throw std::invalid_argument("The statement has no parameter " + std::string(name));
    }
    // Binding again after rows were read starts the statement over.
    if (started_ || done_) reset();
    return found;
  }

  std::size_t checked(int column) const {
    if (column < 0 || column >= column_count()) {
      throw std::out_of_range("Column " + std::to_string(column) + " out of range");
    }
    return static_cast<std::size_t>(column);
  }

  void check(int rc, const char* what, std::string_view name) const {
    if (rc != SQLITE_OK) {
      throw DatabaseError(std::string("SQLite: ") + sqlite3_errmsg(db_.get()) + " (" + what + " parameter " +
                          std::string(name) + ")");
    }
  }

  DbHandle db_;  // keeps the connection alive while the statement lives
  BusyHandle busy_;
  StmtHandle stmt_;
  std::string sql_;
  std::vector<std::string> names_;
  std::vector<Index> indexes_;
  std::vector<std::string> column_names_;
  mutable std::vector<std::string> number_text_;
  bool started_{false};
  bool done_{false};
};

class SqliteConnection final : public Connection {
 public:
  SqliteConnection(DbHandle db, SqliteAuthorizer* authorizer, bool read_only,
                   std::vector<std::string> allowed_procedures)
      : db_(std::move(db)),
        busy_(std::make_shared<BusyState>()),
        authorizer_(authorizer),
        read_only_(read_only),
        rules_(rules_for("sqlite", std::move(allowed_procedures), authorizer->allowed_functions)) {}
  ~SqliteConnection() override {
    // A statement may outlive this object; the handler must not.
    sqlite3_progress_handler(db_.get(), 0, nullptr, nullptr);
  }

  std::unique_ptr<Statement> prepare(std::string_view sql) override {
    if (read_only_) require_read_only_query(sql, "sqlite", rules_);
    refuse_inside_busy_handler(*busy_, sql);
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    authorizer_->refused_function.clear();
    const int rc = sqlite3_prepare_v3(db_.get(), sql.data(), static_cast<int>(sql.size()), 0, &raw, &tail);
    StmtHandle stmt(raw);
    if (rc != SQLITE_OK && !authorizer_->refused_function.empty()) {
      throw DatabaseError("SQLite: refused: " +
                          describe(Refusal{Refusal::Kind::Function, to_upper_ascii(authorizer_->refused_function)}) +
                          " (preparing: " + statement_excerpt(sql) + ")");
    }
    if (rc != SQLITE_OK) {
      throw DatabaseError(std::string("SQLite: ") + sqlite3_errmsg(db_.get()) +
                          " (preparing: " + statement_excerpt(sql) + ")");
    }
    if (!stmt) throw DatabaseError("SQLite: the statement text is empty");
    // One statement per text: whatever follows must be blanks or comments.
    const std::size_t used = static_cast<std::size_t>(tail - sql.data());
    if (used < sql.size()) {
      sqlite3_stmt* extra = nullptr;
      const std::string_view rest = sql.substr(used);
      sqlite3_prepare_v3(db_.get(), rest.data(), static_cast<int>(rest.size()), 0, &extra, nullptr);
      const StmtHandle extra_handle(extra);
      if (extra_handle) {
        throw DatabaseError("SQLite: the text holds more than one statement (preparing: " + statement_excerpt(sql) +
                            ")");
      }
    }
    // The engine's own verdict, over what the authorizer let through.
    if (read_only_ && sqlite3_stmt_readonly(stmt.get()) == 0) {
      throw DatabaseError("SQLite: refused: the statement would write (preparing: " + statement_excerpt(sql) + ")");
    }
    return std::make_unique<SqliteStatement>(db_, busy_, std::move(stmt), std::string(sql));
  }

  std::string engine() const override { return "sqlite"; }

  // sqlite3_interrupt may be called from any thread while the connection
  // is open, which it is for this object's whole life.
  void cancel() noexcept override { sqlite3_interrupt(db_.get()); }

  BusyHandler set_busy_handler(BusyHandler handler) noexcept override {
    BusyHandler previous = std::exchange(busy_->handler, std::move(handler));
    if (busy_->handler)
      sqlite3_progress_handler(db_.get(), kBusyEveryOps, on_busy, busy_.get());
    else
      sqlite3_progress_handler(db_.get(), 0, nullptr, nullptr);
    return previous;
  }

 private:
  DbHandle db_;
  BusyHandle busy_;
  SqliteAuthorizer* authorizer_;  // owned with the handle (DbCloser)
  bool read_only_;
  QueryRules rules_;
};

void run_pragma(sqlite3* db, const char* pragma, const std::string& file) {
  char* message = nullptr;
  if (sqlite3_exec(db, pragma, nullptr, nullptr, &message) != SQLITE_OK) {
    const std::string reason = message != nullptr ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    throw DatabaseError("SQLite: cannot read the database file \"" + file + "\": " + reason);
  }
}

// SQLite keeps statistics of its memory under a process-wide mutex on
// every allocation (its sorter allocates for each row it sorts). Nothing of
// ours reads them (no sqlite3_memory_used, no soft heap limit), so they are
// off, set before SQLite's first use; once SQLite runs the call is refused
// and changes nothing, which costs only that speed.
void switch_off_memory_statistics() {
  static const bool done = [] {
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    return true;
  }();
  (void)done;
}

}  // namespace

std::unique_ptr<Connection> open_sqlite(const ConnectionSettings& settings) {
  switch_off_memory_statistics();
  if (settings.database.empty()) {
    throw DatabaseError("SQLite: no database file is configured");
  }
  // No SQLITE_OPEN_CREATE: a wrong path must fail, not leave an empty
  // database behind. No SQLITE_OPEN_URI: the setting is a plain path.
  const int flags = (settings.read_only ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
  sqlite3* raw = nullptr;
  const int rc = sqlite3_open_v2(settings.database.c_str(), &raw, flags, nullptr);
  auto authorizer = std::make_shared<SqliteAuthorizer>(SqliteAuthorizer{settings.allowed_functions, {}});
  DbHandle db(raw, DbCloser{authorizer});
  if (rc != SQLITE_OK) {
    const std::string reason = raw != nullptr ? sqlite3_errmsg(raw) : sqlite3_errstr(rc);
    throw DatabaseError("SQLite: cannot open the database file \"" + echo_text(settings.database) + "\": " + reason +
                        " (it must exist; it is never created)");
  }
  sqlite3_extended_result_codes(db.get(), 1);
  sqlite3_busy_timeout(db.get(), 5000);
  // Reading the schema now turns "not a database" into an error at connect
  // time rather than at the first query.
  run_pragma(db.get(), "PRAGMA schema_version", settings.database);
  // A sort goes to a temporary file (opened and at once unlinked by
  // SQLite, so no row stays on disk) beyond the page cache's size, so a
  // report's memory does not grow with its period: a summary's sort of a
  // whole month took 113 MiB at 1M rows and 316 MiB at 3M in memory. The
  // page cache stays small: the map sorts one service at a time, so a
  // larger cache sped up no report, while each of its pages costs a fresh
  // page of memory on first use (a 16 MiB cache added 14 MiB to a CSV
  // run's peak and a quarter to a service search's page faults).
  run_pragma(db.get(), "PRAGMA temp_store = FILE", settings.database);
  run_pragma(db.get(), "PRAGMA cache_size = -2048", settings.database);
  if (settings.read_only) install_reading_authorizer(db.get(), authorizer.get());
  return std::make_unique<SqliteConnection>(std::move(db), authorizer.get(), settings.read_only,
                                            settings.allowed_procedures);
}

}  // namespace host::db
