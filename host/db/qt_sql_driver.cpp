#include "host/db/qt_sql_driver.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QStringList>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/db/busy_wait.h"
#include "host/db/firebird_read_only.h"
#include "host/db/odbc_info.h"
#include "host/db/read_only_check.h"
#include "host/db/run_transaction.h"
#include "host/db/server_cancel.h"
#include "host/db/sql_markers.h"
#include "host/db/sqlite_shadow.h"
#include "host/db/text_util.h"

namespace host::db {
namespace {

QString qstring(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// The driver's reason for a failure; Qt leaves text() empty for some
// failures of a connection that went away.
std::string reason_of(const QSqlError& error) {
  std::string text = utf8(error.text().trimmed());
  if (text.empty()) text = utf8(error.databaseText().trimmed());
  if (text.empty()) text = utf8(error.driverText().trimmed());
  if (text.empty()) text = "the driver gives no reason";
  return text;
}

// Native type codes of fixed-width character columns, whose values come
// back padded with blanks.
bool is_fixed_char(const std::string& engine, int type_id) {
  if (engine == "odbc") return type_id == 1 || type_id == -8;  // SQL_CHAR, SQL_WCHAR
  return false;
}

// The tables' and views' definitions of a SQLite database read through
// ODBC, tables first; none when the catalogue can not be read, so that
// every query naming a table is refused.
std::vector<std::string> sqlite_schema(const QSqlDatabase& db) {
  std::vector<std::string> schema;
  QSqlQuery query(db);
  if (query.exec(QStringLiteral("SELECT sql FROM sqlite_master WHERE type IN ('table', 'view') AND sql IS NOT NULL "
                                "AND substr(name, 1, 7) <> 'sqlite_' ORDER BY type = 'view'"))) {
    while (query.next()) schema.push_back(utf8(query.value(0).toString()));
  }
  return schema;
}

// The Qt connection registry entry and what the process keeps about it;
// removed when the last user is gone. Used from the thread that opened it,
// except for cancel() and cut().
class Registration final : public RunTransaction {
 public:
  Registration(QString name, std::string engine, bool read_only, const ConnectionSettings& settings)
      : RunTransaction(engine, read_only),
        name_(std::move(name)),
        engine_(std::move(engine)),
        rules_(rules_for(engine_, settings.allowed_procedures, settings.allowed_functions)),
        cancel_(engine_) {}
  ~Registration() override {
    cancel_.forget();
    {
      QSqlDatabase db = QSqlDatabase::database(name_, false);
      if (db.isValid()) db.close();
    }
    QSqlDatabase::removeDatabase(name_);
  }
  QSqlDatabase database() const { return QSqlDatabase::database(name_, false); }
  const std::string& engine() const { return engine_; }
  ServerCancel& server_cancel() { return cancel_; }
  // How the engine reads statement text (for ODBC, the source's database).
  const QueryRules& rules() const { return rules_; }
  const std::string& login() const { return login_; }
  const std::string& dbms_name() const { return dbms_name_; }
  // Whose SQL the connection takes: over ODBC, the reported database's.
  std::string sql_engine() const {
    if (engine_ != "odbc") return engine_;
    switch (rules_.dialect) {
      case SqlDialect::Sqlite:
        return "sqlite";
      case SqlDialect::Postgresql:
        return "postgresql";
      case SqlDialect::Firebird:
        return "firebird";
      default:
        return "odbc";
    }
  }
  // ODBC over SQLite: where a text is prepared before the driver gets it.
  SqliteShadow* shadow() const { return shadow_.get(); }

  class BusyHold {
   public:
    explicit BusyHold(Registration& owner) : owner_(owner) { owner_.set_busy(true); }
    ~BusyHold() { owner_.set_busy(false); }
    BusyHold(const BusyHold&) = delete;
    BusyHold& operator=(const BusyHold&) = delete;

   private:
    Registration& owner_;
  };

  // What every fresh connection gets before its first statement.
  void opened() {
    QSqlDatabase db = database();
    if (engine_ == "odbc") {
      const OdbcInfo info = odbc_info(db.driver() != nullptr ? db.driver()->handle() : QVariant());
      rules_.dialect = dialect_of_dbms(info.dbms_name);
      dbms_name_ = info.dbms_name;
      login_ = info.user_name;
      shadow_.reset();
      if (rules_.dialect == SqlDialect::Sqlite)
        shadow_ = std::make_unique<SqliteShadow>(sqlite_schema(db), rules_.allowed_functions);
    } else if (engine_ == "firebird") {
      QSqlQuery query(db);
      if (query.exec(QStringLiteral("SELECT CURRENT_USER FROM RDB$DATABASE")) && query.next()) {
        login_ = utf8(query.value(0).toString().trimmed());
      }
      // A procedure without arguments reads like a table in a FROM list.
      rules_.known_procedures.clear();
      if (query.exec(QStringLiteral("SELECT RDB$PROCEDURE_NAME FROM RDB$PROCEDURES"))) {
        while (query.next()) rules_.known_procedures.push_back(utf8(query.value(0).toString().trimmed()));
      }
      // A function the database declares is not taken for a built-in one
      // of the same name (an old UDF library's LPAD).
      rules_.database_functions.clear();
      if (query.exec(QStringLiteral("SELECT RDB$FUNCTION_NAME FROM RDB$FUNCTIONS"))) {
        while (query.next()) rules_.database_functions.push_back(utf8(query.value(0).toString().trimmed()));
      }
      // A package's procedures and functions are called through its name.
      rules_.known_packages.clear();
      if (query.exec(QStringLiteral("SELECT RDB$PACKAGE_NAME FROM RDB$PACKAGES"))) {
        while (query.next()) rules_.known_packages.push_back(utf8(query.value(0).toString().trimmed()));
      }
    }
    cancel_.arm(db);
  }

 private:
  // Opens the attachment the last run closed.
  void reattach() {
    if (!detached_) return;
    QSqlDatabase db = database();
    if (!db.open()) lost(reason_of(db.lastError()));
    detached_ = false;
    clear_suspicion();
    opened();
  }

  void before_revive() override { reattach(); }
  std::optional<std::string> begin_transaction() override {
    QSqlDatabase db = database();
    std::optional<ReadOnlyTransactionScope> read_only;
    if (engine_ == "firebird") read_only.emplace();
    if (!db.transaction()) return reason_of(db.lastError());
    if (read_only && !read_only->applied()) {
      db.rollback();
      return "the Firebird driver's transaction could not be made read-only";
    }
    return std::nullopt;
  }
  void end_transaction() noexcept override {
    QSqlDatabase db = database();
    if (!db.rollback()) failed();
    // What a run may leave in its session beyond the transaction (a
    // Firebird USER_SESSION context set by a procedure, whatever an ODBC
    // source keeps) has no reset that works on every server: the next run
    // gets an attachment of its own.
    cancel_.forget();
    db.close();
    detached_ = true;
  }

  bool probe() override {
    QSqlDatabase db = database();
    if (!db.isOpen()) return false;
    QSqlQuery probe(db);
    return probe.exec(engine_ == "firebird" ? QStringLiteral("SELECT 1 FROM RDB$DATABASE")
                                            : QStringLiteral("SELECT 1"));
  }
  void reconnect() override {
    QSqlDatabase db = database();
    cancel_.forget();
    db.close();
    if (!db.open()) lost(reason_of(db.lastError()));
    opened();
  }

  QString name_;
  std::string engine_;
  QueryRules rules_;
  std::unique_ptr<SqliteShadow> shadow_;
  std::string login_;
  std::string dbms_name_;  // ODBC: the database the driver reports
  bool detached_{false};
  ServerCancel cancel_;
};

// The native statement the engine runs now, known to the canceller for as
// long as it runs.
class Running {
 public:
  Running(ServerCancel& cancel, const QSqlQuery& query) : cancel_(cancel) {
    if (query.result() != nullptr) cancel_.statement_started(query.result()->handle());
  }
  ~Running() { cancel_.statement_ended(); }
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

 private:
  ServerCancel& cancel_;
};

class QtStatement final : public Statement {
 public:
  QtStatement(std::shared_ptr<Registration> registration, std::string_view sql, bool read_only)
      : registration_(std::move(registration)),
        run_(*registration_),
        sql_(sql),
        names_(parameter_markers(sql, registration_->rules().dialect)),
        values_(names_.size(), null_value()),
        query_(registration_->database()) {
    const std::string positional = to_positional(sql, order_, registration_->rules().dialect);
    // The text the driver gets is the text checked; a "?" of the text as
    // written is not one of our markers.
    if (read_only) {
      const QueryRules& rules = registration_->rules();
      require_read_only_query(sql, registration_->engine(), rules);
      QueryRules converted = rules;
      converted.positional_markers = true;
      require_read_only_query(positional, registration_->engine(), converted);
      // A PostgreSQL server behind ODBC: its own grammar reads the text, as
      // for the native driver (the same text with numbered markers).
      if (registration_->engine() == "odbc" && registration_->sql_engine() == "postgresql") {
        require_read_only_query(to_numbered(sql, SqlDialect::Postgresql), "postgresql",
                                rules_for("postgresql", rules.allowed_procedures, rules.allowed_functions));
      }
      if (SqliteShadow* shadow = registration_->shadow()) {
        if (const auto refusal = shadow->refusal(positional)) {
          throw DatabaseError(registration_->engine() + ": refused: only one read-only query may run; SQLite reads: " +
                              describe(*refusal) + " (preparing: " + statement_excerpt(sql) + ")");
        }
      }
    }
    query_.setForwardOnly(true);
    query_.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    if (!query_.prepare(qstring(positional))) fail("preparing");
  }

  const std::vector<std::string>& parameter_names() const override { return names_; }

  void bind_null(std::string_view name) override { value_of(name) = null_value(); }
  void bind_text(std::string_view name, std::string_view value) override { value_of(name) = QVariant(qstring(value)); }
  void bind_real(std::string_view name, double value) override { value_of(name) = QVariant(value); }
  void bind_datetime(std::string_view name, TDateTime value) override {
    // As text, the same form on every engine; the server converts it where
    // the column is a date.
    value_of(name) = QVariant(qstring(format_iso_compact(value)));
  }

  bool step() override {
    registration_->refuse_while_busy(sql_);
    if (!executed_) return first_step();
    cache_.assign(columns_.size(), std::nullopt);
    const Running running(registration_->server_cancel(), query_);
    on_row_ = query_.next();
    if (!on_row_ && query_.lastError().isValid()) fail("reading");
    return on_row_;
  }

  void reset() override {
    registration_->refuse_while_busy(sql_);
    query_.finish();
    executed_ = on_row_ = false;
    cache_.clear();
  }

  int column_count() const override { return static_cast<int>(columns_.size()); }
  std::string_view column_name(int column) const override { return columns_.at(checked(column)).name; }
  bool column_is_null(int column) const override { return current(column).isNull(); }
  std::string_view column_text(int column) const override {
    const std::size_t index = checked(column);
    if (!cache_.at(index)) cache_[index] = convert(current(column), columns_[index]);
    return *cache_[index];
  }
  double column_real(int column) const override {
    const QVariant value = current(column);
    if (value.isNull()) return 0;
    if (value.typeId() == QMetaType::QString) return value.toString().trimmed().toDouble();
    return exact(value.toDouble(), columns_[checked(column)].scale);
  }

 private:
  struct Column {
    std::string name;
    bool trim;  // fixed CHAR padding to drop (all text on Firebird)
    int scale;  // decimal places the column holds exactly; 0 when not known
  };

  // Firebird keeps NUMERIC(p,s) as a scaled integer, and Qt's double for it
  // is that integer times a power of ten: NUMERIC(8,1) 83.3 arrives as
  // 833 * 0.1 = 83.30000000000001. Rounded back to its scale, the value is
  // the decimal the column holds. Qt reports the scale as the precision.
  static int decimal_places(const std::string& engine, const QSqlField& field) {
    if (engine != "firebird" || field.metaType().id() != QMetaType::Double) return 0;
    return std::max(0, field.precision());
  }

  static double exact(double value, int scale) {
    if (scale <= 0) return value;
    return QString::number(value, 'f', scale).toDouble();
  }

  static QVariant null_value() { return QVariant(QMetaType::fromType<QString>()); }

  static std::string convert(const QVariant& value, const Column& column) {
    if (value.isNull()) return {};
    switch (value.typeId()) {
      case QMetaType::QDate:
        return utf8(value.toDate().toString(QStringLiteral("yyyy-MM-dd")));
      case QMetaType::QDateTime:
        return utf8(value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
      case QMetaType::QTime:
        return utf8(value.toTime().toString(QStringLiteral("hh:mm:ss")));
      case QMetaType::Double:
      case QMetaType::Float:
        return shortest_number(exact(value.toDouble(), column.scale));
      case QMetaType::QByteArray:
        return value.toByteArray().toStdString();
      default:
        break;
    }
    std::string text = utf8(value.toString());
    if (column.trim) {
      const std::size_t end = text.find_last_not_of(' ');
      text.erase(end == std::string::npos ? 0 : end + 1);
    }
    return text;
  }

  QVariant current(int column) const {
    checked(column);
    if (!on_row_) throw std::logic_error("No current row");
    return query_.value(column);
  }

  std::size_t checked(int column) const {
    if (column < 0 || column >= column_count()) {
      throw std::out_of_range("Column " + std::to_string(column) + " out of range");
    }
    return static_cast<std::size_t>(column);
  }

  std::size_t index_of(std::string_view name) const {
    if (!name.empty() && name.front() == ':') name.remove_prefix(1);
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (iequals(names_[i], name)) return i;
    }
    throw std::invalid_argument("The statement has no parameter " + std::string(name));
  }

  QVariant& value_of(std::string_view name) {
    const std::size_t index = index_of(name);
    if (executed_) reset();  // a new binding starts the statement over
    return values_[index];
  }

  // Running the statement up to its first row is where a server sorts or
  // waits: with a busy handler, that part runs on a helper thread while
  // this one calls the handler, and a false from it asks the engine to
  // cancel. The rows after it stay on this thread: one hand-off a row
  // would cost more than the rows. (Qt's PostgreSQL driver receives the
  // whole result here; Firebird and ODBC fetch later rows as they go.)
  bool first_step() {
    for (std::size_t position = 0; position < order_.size(); ++position) {
      query_.bindValue(static_cast<int>(position), values_[index_of(order_[position])]);
    }
    bool ran = false;
    bool row = false;
    const auto run = [&] {
      ran = query_.exec();
      if (ran) row = query_.next();
    };
    {
      const Running running(registration_->server_cancel(), query_);
      if (Connection::BusyHandler handler = registration_->busy_handler()) {
        const Registration::BusyHold hold(*registration_);
        ServerCancel& engine = registration_->server_cancel();
        const BusyWaitOutcome outcome = wait_while_busy({.work = run,
                                                         .busy = std::move(handler),
                                                         .cancel = [&engine] { engine.cancel(); },
                                                         .cut =
                                                             [&] {
                                                               engine.cut();
                                                               registration_->failed();
                                                             }});
        if (outcome.busy_error) {
          registration_->failed();
          std::rethrow_exception(outcome.busy_error);
        }
        // Failed even when the engine finished first: the caller asked.
        if (outcome.cancelled && ran) fail_cancelled();
      } else {
        run();
      }
    }
    if (!ran) fail("running");
    executed_ = true;
    const QSqlRecord record = query_.record();
    columns_.clear();
    for (int i = 0; i < record.count(); ++i) {
      const QSqlField field = record.field(i);
      columns_.push_back(
          {to_upper_ascii(utf8(field.name())),
           registration_->engine() == "firebird" || is_fixed_char(registration_->engine(), field.typeID()),
           decimal_places(registration_->engine(), field)});
    }
    cache_.assign(columns_.size(), std::nullopt);
    on_row_ = row;
    if (!on_row_ && query_.lastError().isValid()) fail("reading");
    return on_row_;
  }

  [[noreturn]] void fail_cancelled() const {
    // A cancel request that arrives after the end must not meet the next
    // statement unchecked.
    registration_->failed();
    throw DatabaseError(registration_->engine() + ": cancelled (running: " + statement_excerpt(sql_) + ")");
  }

  [[noreturn]] void fail(const char* what) const {
    registration_->failed();
    throw DatabaseError(registration_->engine() + ": " + reason_of(query_.lastError()) + " (" + what + ": " +
                        statement_excerpt(sql_) + ")");
  }

  std::shared_ptr<Registration> registration_;
  // The statement's own run when no run is open; it ends (rolled back)
  // after the query below is gone, so it is declared before it.
  RunTransaction::Hold run_;
  std::string sql_;
  std::vector<std::string> names_;
  std::vector<QVariant> values_;
  std::vector<std::string> order_;
  mutable QSqlQuery query_;
  std::vector<Column> columns_;
  mutable std::vector<std::optional<std::string>> cache_;
  bool executed_{false};
  bool on_row_{false};
};

class QtConnection final : public Connection {
 public:
  QtConnection(std::shared_ptr<Registration> registration, bool read_only)
      : registration_(std::move(registration)), read_only_(read_only) {}

  std::unique_ptr<Statement> prepare(std::string_view sql) override {
    registration_->refuse_while_busy(sql);
    registration_->revive();
    return std::make_unique<QtStatement>(registration_, sql, read_only_);
  }
  std::string engine() const override { return registration_->engine(); }
  std::string sql_engine() const override { return registration_->sql_engine(); }
  std::string dbms_name() const override { return registration_->dbms_name(); }
  std::string authenticated_login() const override { return registration_->login(); }

  void cancel() noexcept override { registration_->server_cancel().cancel(); }
  BusyHandler set_busy_handler(BusyHandler handler) noexcept override {
    return registration_->set_busy_handler(std::move(handler));
  }
  void cut() noexcept override {
    registration_->server_cancel().cut();
    registration_->failed();
  }
  void begin_run() override {
    registration_->revive();
    registration_->begin_run();
  }
  void end_run() noexcept override { registration_->end_run(); }

 private:
  std::shared_ptr<Registration> registration_;
  bool read_only_;
};

QString driver_for(const std::string& engine) {
  if (engine == "firebird") return QStringLiteral("QIBASE");
  if (engine == "odbc") return QStringLiteral("QODBC");
  return {};
}

// The Debian package that holds each Qt SQL driver plugin.
std::string package_of(const std::string& engine) {
  if (engine == "firebird") return "libqt6sql6-ibase";
  return "libqt6sql6-odbc";
}

// How long connecting may take: ODBC counts it as its login timeout. Qt's
// Firebird driver takes no such option: the client library's own timeout
// applies.
QString connect_options(const ConnectionSettings& settings) {
  QStringList options;
  const int timeout = std::max(0, settings.connect_timeout);
  if (settings.engine == "firebird") options << QStringLiteral("ISC_DPB_LC_CTYPE=UTF8");
  if (settings.engine == "odbc") {
    if (settings.read_only) options << QStringLiteral("SQL_ATTR_ACCESS_MODE=SQL_MODE_READ_ONLY");
    if (timeout > 0) options << QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(timeout);
  }
  return options.join(QLatin1Char(';'));
}

}  // namespace

std::unique_ptr<Connection> open_qt_sql(const ConnectionSettings& settings) {
  const QString driver = driver_for(settings.engine);
  if (driver.isEmpty()) throw DatabaseError("Qt SQL does not serve the engine \"" + settings.engine + "\"");
  if (QCoreApplication::instance() == nullptr) {
    throw DatabaseError(settings.engine +
                        ": the application object must exist before connecting (Qt loads its "
                        "database drivers through it)");
  }
  if (!QSqlDatabase::isDriverAvailable(driver)) {
    throw DatabaseError(settings.engine + ": the Qt SQL driver " + utf8(driver) +
                        " is not installed; it comes with the package " + package_of(settings.engine));
  }
  static std::atomic<unsigned> counter{0};
  const QString name = QStringLiteral("host_db_%1").arg(++counter);
  auto registration = std::make_shared<Registration>(name, settings.engine, settings.read_only, settings);
  {
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
    db.setDatabaseName(qstring(settings.database));
    if (!settings.host.empty()) db.setHostName(qstring(settings.host));
    if (settings.port > 0) db.setPort(settings.port);
    if (!settings.user.empty()) db.setUserName(qstring(settings.user));
    // The password goes to the driver and nowhere else: no text of ours
    // ever holds it, so no message can.
    if (!settings.password.empty()) db.setPassword(qstring(settings.password));
    db.setConnectOptions(connect_options(settings));
    if (!db.open()) {
      // The settings' words, their control bytes shown escaped.
      std::string where = "\"" + echo_text(settings.database) + "\"";
      if (!settings.host.empty()) {
        where += " on " + echo_text(settings.host) + (settings.port > 0 ? ":" + std::to_string(settings.port) : "");
      }
      if (!settings.user.empty()) where += " as " + echo_text(settings.user);
      throw DatabaseError(settings.engine + ": cannot connect to " + where + ": " + reason_of(db.lastError()));
    }
  }
  registration->opened();
  return std::make_unique<QtConnection>(std::move(registration), settings.read_only);
}

}  // namespace host::db
