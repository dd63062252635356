#pragma once
// The engine interface every query runs through. Statements carry :NAME
// markers; values are always bound, never spliced into the SQL text.
// Column reads hand out views into the engine's own row buffer, valid until
// the next step(), so streaming a result copies nothing it does not need.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "date_time.h"

namespace host::db {

// One value of a row in a single read: null, a number the engine holds as
// a number (its column_text() is that number's text), or a text.
struct CellValue {
  enum class Kind : std::uint8_t { Null, Number, Text };
  Kind kind{Kind::Null};
  double number{0};       // Number only
  std::string_view text;  // Text only
};

class Statement {
 public:
  virtual ~Statement() = default;
  Statement() = default;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Distinct marker names in order of first appearance, without the colon.
  virtual const std::vector<std::string>& parameter_names() const = 0;

  // Binding a name the statement does not hold is an error (std::invalid_argument).
  virtual void bind_null(std::string_view name) = 0;
  virtual void bind_text(std::string_view name, std::string_view value) = 0;
  virtual void bind_real(std::string_view name, double value) = 0;
  virtual void bind_datetime(std::string_view name, TDateTime value) = 0;

  // Runs the statement on the first call; true while a row is current.
  virtual bool step() = 0;
  // Back to before the first row, bindings kept.
  virtual void reset() = 0;

  virtual int column_count() const = 0;
  // Upper case, whatever the engine reports.
  virtual std::string_view column_name(int column) const = 0;
  virtual bool column_is_null(int column) const = 0;
  // Text of the current row's value (numbers in their shortest form, dates
  // as yyyy-mm-dd or yyyy-mm-dd hh:mm:ss, fixed CHAR padding trimmed).
  virtual std::string_view column_text(int column) const = 0;
  virtual double column_real(int column) const = 0;
  // The value without a detour through its text, where the engine can tell
  // a number from a text; otherwise null or text, as column_text gives it.
  virtual CellValue column_value(int column) const {
    if (column_is_null(column)) return {};
    return {CellValue::Kind::Text, 0, column_text(column)};
  }
  // column_value of several columns (`out` as long as `columns`): a reader
  // that streams every row pays one call a row instead of one a cell.
  virtual void column_values(std::span<const int> columns, std::span<CellValue> out) const {
    for (std::size_t i = 0; i < columns.size(); ++i) out[i] = column_value(columns[i]);
  }
};

class Connection {
 public:
  virtual ~Connection() = default;
  Connection() = default;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Errors of the engine are thrown as DatabaseError with its message.
  virtual std::unique_ptr<Statement> prepare(std::string_view sql) = 0;
  // "sqlite", "postgresql", "firebird", "odbc".
  virtual std::string engine() const = 0;
  // The engine whose SQL this connection takes: engine() itself, but over
  // ODBC the engine of the database the driver reports ("sqlite",
  // "postgresql", "firebird"), or "odbc" for a database of another kind.
  virtual std::string sql_engine() const { return engine(); }
  // The database's own name for its kind as an ODBC driver reports it
  // (SQL_DBMS_NAME); empty for the other engines.
  virtual std::string dbms_name() const { return {}; }
  // The login the server authenticated this session as (PostgreSQL's
  // session_user, Firebird's CURRENT_USER, the ODBC driver's user name), as
  // the server spells it; empty where the engine has no login (SQLite).
  virtual std::string authenticated_login() const { return {}; }

  // Asks the engine to stop the statement it is running, through the
  // engine's own cancel call; that statement then fails. Safe to call from
  // any thread at any time, also when nothing runs; it never blocks.
  virtual void cancel() noexcept {}
  // The last resort when a cancel got no answer (a stalled server): cuts
  // the connection under the running statement, which then fails; the next
  // statement connects again.
  virtual void cut() noexcept {}

  // Called now and then while a statement of this connection works inside
  // the engine between two rows (a sort before the first row), on the
  // thread that runs it, so that thread can keep a window alive. Returning
  // false cancels the statement, which then fails; an exception cancels it
  // too and leaves its step() unchanged. The Qt SQL engines, whose client
  // library blocks without calling back, call it while a statement runs up
  // to its first row (that part runs on a helper thread meanwhile), not
  // between later rows. While it is being called, another statement of the
  // same connection is refused with a DatabaseError.
  using BusyHandler = std::function<bool()>;
  // Returns the handler it replaces; an empty one removes it. See BusyScope.
  virtual BusyHandler set_busy_handler(BusyHandler) noexcept { return {}; }

  // See ReadOnlyRun. Scopes nest: the outermost one owns the transaction.
  virtual void begin_run() {}
  virtual void end_run() noexcept {}
};

// While one lives, the statements of the connection run inside one
// read-only transaction that is rolled back at its end, so nothing a
// statement did, not even a changed setting, outlives the run. A statement
// prepared outside any run is a run of its own. (SQLite needs none: its file
// is open read-only and an authorizer allows reading only.)
// The drivers hold their sessions' runs the same way.
template <typename Runs>
class RunScope {
 public:
  explicit RunScope(Runs& runs) : runs_(&runs) { runs.begin_run(); }
  ~RunScope() { runs_->end_run(); }
  RunScope(const RunScope&) = delete;
  RunScope& operator=(const RunScope&) = delete;

 private:
  Runs* runs_;
};
using ReadOnlyRun = RunScope<Connection>;

// Installs a busy handler for its lifetime and puts back the one before.
class BusyScope {
 public:
  BusyScope(Connection& connection, Connection::BusyHandler handler)
      : connection_(&connection), previous_(connection.set_busy_handler(std::move(handler))) {}
  ~BusyScope() { connection_->set_busy_handler(std::move(previous_)); }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  Connection* connection_;
  Connection::BusyHandler previous_;
};

struct DatabaseError : std::runtime_error {
  using std::runtime_error::runtime_error;
  // `code`: the engine's own code for the fault where it gives one that
  // does not depend on the server's language (PostgreSQL's SQLSTATE).
  DatabaseError(const std::string& message, std::string code) : std::runtime_error(message), code_(std::move(code)) {}
  const std::string& code() const noexcept { return code_; }

 private:
  std::string code_;
};

struct ConnectionSettings {
  std::string engine{"sqlite"};  // sqlite | postgresql | firebird | odbc
  std::string database{};        // file for sqlite; database name or DSN otherwise
  std::string host{};
  int port{0};
  std::string user{};
  std::string password{};  // handed to the driver only; never in any message
  bool read_only{true};
  int connect_timeout{10};  // seconds; 0 waits as long as the engine does
  // What one run may take of a PostgreSQL server, in seconds (0: no bound):
  // a statement's time, and a transaction left idle by a client that went
  // quiet. A runaway query ends with a message instead of holding a
  // backend, its locks and its temporary files until someone notices.
  int statement_timeout{300};
  int idle_in_transaction_timeout{600};
  // TCP keepalives (PostgreSQL): a server that vanished without closing
  // the connection (a cable, a firewall's table) is noticed after
  // idle + interval * count seconds instead of the system's two hours.
  // keepalive_idle 0 leaves the system's own.
  int keepalive_idle{60};
  int keepalive_interval{10};
  int keepalive_count{5};
  // Selectable procedures a query may call (FROM NAME(...)); any other is
  // refused, as the program can not read what a procedure does.
  std::vector<std::string> allowed_procedures{};
  // Functions a query may call beyond those known to act on their
  // arguments alone (known_functions.h); any other is refused.
  std::vector<std::string> allowed_functions{};
};

// Opens the engine the settings name. Throws DatabaseError with a message
// fit for the user (the password never appears in it).
std::unique_ptr<Connection> open_connection(const ConnectionSettings& settings);

}  // namespace host::db
