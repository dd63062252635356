#include "host/db/postgresql_driver.h"

#include <sys/socket.h>

#include <atomic>
#include <charconv>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/db/busy_wait.h"
#include "host/db/postgresql_cancel.h"
#include "host/db/postgresql_client.h"
#include "host/db/read_only_check.h"
#include "host/db/run_transaction.h"
#include "host/db/sql_markers.h"
#include "host/db/text_util.h"

namespace host::db {
namespace {

constexpr const char* kEngine = "postgresql";

std::string trimmed(const char* text) {
  std::string out = base::trim_right(text != nullptr ? text : "", "\n ");
  if (out.empty()) out = "the client library gives no reason";
  return out;
}

// The server settings every session of the program starts with.
std::string session_options(const ConnectionSettings& settings) {
  std::string options;
  const auto set = [&](const char* name, const std::string& value) {
    if (!options.empty()) options += ' ';
    options += "-c ";
    options += name;
    options += '=';
    options += value;
  };
  if (settings.read_only) set("default_transaction_read_only", "on");
  if (settings.statement_timeout > 0) set("statement_timeout", std::to_string(settings.statement_timeout) + "s");
  if (settings.idle_in_transaction_timeout > 0)
    set("idle_in_transaction_session_timeout", std::to_string(settings.idle_in_transaction_timeout) + "s");
  return options;
}

// The server's SQLSTATE for a failed result; empty when it gives none.
std::string sqlstate_of(const PostgresqlClient& pq, const PGresult* result) {
  const char* code = result != nullptr ? pq.result_error_field(result, PG_DIAG_SQLSTATE) : nullptr;
  return code != nullptr ? code : "";
}

struct ResultDeleter {
  const PostgresqlClient* pq;
  void operator()(PGresult* result) const {
    if (result != nullptr) pq->clear(result);
  }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

class PostgresqlStatement;

// The session and what every statement of it shares. Used from the thread
// that opened it, except for cancel() and cut().
class Session final : public RunTransaction {
 public:
  explicit Session(ConnectionSettings settings)
      : RunTransaction(kEngine, settings.read_only), pq_(postgresql_client()), settings_(std::move(settings)) {
    connect_or_throw([&](const std::string& reason) {
      // The settings' words, their control bytes shown escaped.
      std::string where = "\"" + echo_text(settings_.database) + "\"";
      if (!settings_.host.empty()) {
        where += " on " + echo_text(settings_.host) + (settings_.port > 0 ? ":" + std::to_string(settings_.port) : "");
      }
      if (!settings_.user.empty()) where += " as " + echo_text(settings_.user);
      return std::string(kEngine) + ": cannot connect to " + where + ": " + reason;
    });
  }
  ~Session() override {
    cancel_.arm(pq_, nullptr);
    if (conn_ != nullptr) pq_.finish(conn_);
  }

  const PostgresqlClient& pq() const { return pq_; }
  PGconn* conn() const { return conn_; }
  const ConnectionSettings& settings() const { return settings_; }
  const std::string& login() const { return login_; }

  void cancel() noexcept {
    cancel_asked_ = true;
    cancel_.request();
  }
  // Whether the statement now running was cancelled from here: a cancel
  // the program did not ask for is the server's statement_timeout.
  void statement_started() noexcept { cancel_asked_ = false; }
  // The server's reason for a failed result, in the user's words where it
  // is a bound of ours that ended the statement.
  std::string reason_of(const PGresult* result) const {
    const std::string reason = trimmed(result != nullptr ? pq_.result_error_message(result) : pq_.error_message(conn_));
    const std::string code = sqlstate_of(pq_, result);
    if (code == "57014" && !cancel_asked_ && settings_.statement_timeout > 0)
      return "o servidor interrompeu a consulta, que passou de " + std::to_string(settings_.statement_timeout) +
             " s, o limite de [database] statement_timeout (" + reason + ")";
    return reason;
  }
  void cut() noexcept {
    const int socket = socket_.load();
    // The descriptor stays libpq's; shut down, its reads fail at once.
    if (socket >= 0) ::shutdown(socket, SHUT_RDWR);
    failed();
  }

  // The statement whose rows are still coming in; one at a time. Another
  // command first takes the rest of them into that statement's own queue.
  void streaming(PostgresqlStatement* statement) { streaming_ = statement; }
  PostgresqlStatement* streaming() const { return streaming_; }
  void settle(const PostgresqlStatement* for_whom);

  std::string next_statement_name() { return "vmq_" + std::to_string(++statements_); }

  // A command of our own, outside any statement: nullopt when it ran,
  // otherwise the server's reason.
  std::optional<std::string> command(const char* sql) {
    settle(nullptr);
    Result result(pq_.exec(conn_, sql), ResultDeleter{&pq_});
    const ExecStatusType status = result ? pq_.result_status(result.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return std::nullopt;
    return trimmed(result ? pq_.result_error_message(result.get()) : pq_.error_message(conn_));
  }

 private:
  std::optional<std::string> begin_transaction() override { return command("BEGIN TRANSACTION READ ONLY"); }
  void end_transaction() noexcept override {
    try {
      // The rollback undoes what the run's statements did inside the
      // transaction; DISCARD ALL what outlives one: session advisory locks,
      // settings made with set_config(..., false), prepared statements,
      // temporary tables, LISTEN.
      if (command("ROLLBACK") || command("DISCARD ALL")) failed();
    } catch (...) {
      failed();
    }
  }
  bool probe() override { return pq_.status(conn_) == CONNECTION_OK && !command("SELECT 1"); }
  void reconnect() override {
    connect_or_throw([this](const std::string& reason) { return lost_message(reason); });
  }

  const PostgresqlClient& pq_;
  ConnectionSettings settings_;
  PGconn* conn_{nullptr};
  std::atomic<int> socket_{-1};
  PostgresqlCancel cancel_;
  std::string login_;
  std::atomic<bool> cancel_asked_{false};
  PostgresqlStatement* streaming_{nullptr};
  unsigned long statements_{0};

  template <typename Message>
  void connect_or_throw(Message message) {
    cancel_.arm(pq_, nullptr);
    socket_ = -1;
    streaming_ = nullptr;
    if (conn_ != nullptr) pq_.finish(conn_);
    conn_ = nullptr;
    const std::string port = settings_.port > 0 ? std::to_string(settings_.port) : std::string();
    // libpq waits at least 2 s whatever it is told.
    const std::string timeout =
        settings_.connect_timeout > 0 ? std::to_string(std::max(2, settings_.connect_timeout)) : std::string();
    std::vector<const char*> keys;
    std::vector<const char*> values;
    const auto add = [&](const char* key, const std::string& value) {
      if (value.empty()) return;
      keys.push_back(key);
      values.push_back(value.c_str());
    };
    add("host", settings_.host);
    add("port", port);
    add("dbname", settings_.database);
    add("user", settings_.user);
    // The password goes to libpq and nowhere else: no text of ours ever
    // holds it, so no message can.
    add("password", settings_.password);
    add("connect_timeout", timeout);
    static const std::string encoding = "UTF8";
    static const std::string application = "vmq35000";
    add("client_encoding", encoding);
    add("application_name", application);
    // Session defaults from the start-up packet: every transaction is
    // read-only unless it says otherwise, which no checked statement can,
    // and a run's statements and idle transactions are bounded; DISCARD ALL
    // goes back to them.
    const std::string options = session_options(settings_);
    add("options", options);
    const std::string keepalive_idle = std::to_string(settings_.keepalive_idle);
    const std::string keepalive_interval = std::to_string(std::max(1, settings_.keepalive_interval));
    const std::string keepalive_count = std::to_string(std::max(1, settings_.keepalive_count));
    if (settings_.keepalive_idle > 0) {
      static const std::string on = "1";
      add("keepalives", on);
      add("keepalives_idle", keepalive_idle);
      add("keepalives_interval", keepalive_interval);
      add("keepalives_count", keepalive_count);
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    conn_ = pq_.connectdb_params(keys.data(), values.data(), 0);
    if (conn_ == nullptr) throw DatabaseError(message("out of memory"));
    if (pq_.status(conn_) != CONNECTION_OK) {
      const std::string reason = trimmed(pq_.error_message(conn_));
      pq_.finish(conn_);
      conn_ = nullptr;
      throw DatabaseError(message(reason));
    }
    socket_ = pq_.socket(conn_);
    cancel_.arm(pq_, conn_);
    Result who(pq_.exec(conn_, "SELECT session_user"), ResultDeleter{&pq_});
    if (who && pq_.result_status(who.get()) == PGRES_TUPLES_OK && pq_.ntuples(who.get()) == 1) {
      login_ = pq_.getvalue(who.get(), 0, 0);
    }
  }
};

// Fixed server type numbers (pg_type.oid) whose text the engine reads
// differently from the server's own.
enum class Form { Text, Integer, Real, Boolean, FixedChar, Date, Timestamp, Time, Bytes };

Form form_of(Oid type) {
  switch (type) {
    case 20:
    case 21:
    case 23:
    case 26:
      return Form::Integer;  // int8, int2, int4, oid
    case 700:
    case 701:
    case 1700:
      return Form::Real;  // float4, float8, numeric
    case 16:
      return Form::Boolean;
    case 1042:
      return Form::FixedChar;  // bpchar
    case 1082:
      return Form::Date;
    case 1114:
    case 1184:
      return Form::Timestamp;
    case 1083:
    case 1266:
      return Form::Time;
    case 17:
      return Form::Bytes;
    default:
      return Form::Text;
  }
}

double parse_double(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  double value = 0;
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

class PostgresqlStatement final : public Statement {
 public:
  PostgresqlStatement(std::shared_ptr<Session> session, std::string_view sql, std::string numbered)
      : session_(std::move(session)),
        run_(*session_),
        sql_(sql),
        names_(parameter_markers(sql, SqlDialect::Postgresql)),
        values_(names_.size()),
        name_(session_->next_statement_name()) {
    const PostgresqlClient& pq = session_->pq();
    session_->settle(this);
    Result prepared(pq.prepare(session_->conn(), name_.c_str(), numbered.c_str(), 0, nullptr), ResultDeleter{&pq});
    if (!prepared || pq.result_status(prepared.get()) != PGRES_COMMAND_OK) {
      fail("preparing", prepared.get());
    }
  }
  ~PostgresqlStatement() override { drain(); }

  const std::vector<std::string>& parameter_names() const override { return names_; }

  void bind_null(std::string_view name) override { value_of(name).reset(); }
  void bind_text(std::string_view name, std::string_view value) override { value_of(name) = std::string(value); }
  void bind_real(std::string_view name, double value) override {
    // Without an exponent: the server reads 1e+05 as no integer.
    char text[400];
    const auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed).ptr;
    value_of(name) = std::string(text, end);
  }
  void bind_datetime(std::string_view name, TDateTime value) override {
    // As text, the same form on every engine; the server converts it where
    // the column is a date.
    value_of(name) = format_iso_compact(value);
  }

  bool step() override {
    session_->refuse_while_busy(sql_);
    if (!executed_) return first_step();
    return advance();
  }

  void reset() override {
    session_->refuse_while_busy(sql_);
    drain();
    executed_ = false;
    current_.reset();
  }

  int column_count() const override { return static_cast<int>(columns_.size()); }
  std::string_view column_name(int column) const override { return columns_.at(checked(column)).name; }
  bool column_is_null(int column) const override {
    on_row(column);
    return session_->pq().getisnull(current_.get(), row_, column) != 0;
  }
  std::string_view column_text(int column) const override {
    const std::size_t index = checked(column);
    if (column_is_null(column)) return {};
    return text_of(index, raw_text(column));
  }
  double column_real(int column) const override {
    if (column_is_null(column)) return 0;
    return parse_double(column_text(column));
  }
  CellValue column_value(int column) const override {
    const std::size_t index = checked(column);
    if (column_is_null(column)) return {};
    return cell_of(index, raw_text(column));
  }
  // A row's cells with one look at the current result: the report reads
  // every row this way, and the per-cell checks were most of its cost here.
  void column_values(std::span<const int> columns, std::span<CellValue> out) const override {
    const PostgresqlClient& pq = session_->pq();
    if (!current_ || row_ >= pq.ntuples(current_.get())) throw std::logic_error("No current row");
    PGresult* const result = current_.get();
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const int column = columns[i];
      const std::size_t index = checked(column);
      if (pq.getisnull(result, row_, column) != 0) {
        out[i] = {};
        continue;
      }
      out[i] = cell_of(
          index, {pq.getvalue(result, row_, column), static_cast<std::size_t>(pq.getlength(result, row_, column))});
    }
  }

  // Takes every row still coming into a queue of its own, so another
  // command can use the connection.
  void buffer_rest() {
    while (streaming()) {
      Result result = fetch();
      if (!result) break;
      buffered_.push_back(std::move(result));
    }
  }

 private:
  struct Column {
    std::string name;
    Form form;
  };

  std::shared_ptr<Session> session_;
  RunTransaction::Hold run_;
  std::string sql_;
  std::vector<std::string> names_;
  std::vector<std::optional<std::string>> values_;
  std::string name_;
  std::vector<Column> columns_;
  std::deque<Result> buffered_;
  Result current_{nullptr, ResultDeleter{nullptr}};
  int row_{0};
  bool executed_{false};
  bool finished_{false};
  mutable std::vector<std::optional<std::string>> cache_;
  mutable bool cache_used_{false};

  void clear_cache() {
    if (cache_.size() != columns_.size()) {
      cache_.assign(columns_.size(), std::nullopt);
    } else if (cache_used_) {
      for (auto& value : cache_) value.reset();
    }
    cache_used_ = false;
  }

  bool streaming() const { return session_->streaming() == this; }

  template <typename Make>
  std::string_view cached(std::size_t index, Make make) const {
    if (!cache_[index]) cache_[index] = make();
    cache_used_ = true;
    return *cache_[index];
  }

  // A non-null value's text as the engine reads it, from the server's text.
  std::string_view text_of(std::size_t index, std::string_view raw) const {
    switch (columns_[index].form) {
      case Form::Text:
      case Form::Integer:
      case Form::Date:
        return raw;
      case Form::FixedChar: {
        const std::size_t end = raw.find_last_not_of(' ');
        return raw.substr(0, end == std::string_view::npos ? 0 : end + 1);
      }
      case Form::Timestamp:
        return raw.substr(0, 19);  // no fraction, no zone
      case Form::Time:
        return raw.substr(0, 8);
      case Form::Boolean:
        return raw == "t" ? "true" : "false";
      case Form::Real:
        return cached(index, [&] { return shortest_number(parse_double(raw)); });
      case Form::Bytes:
        return cached(index, [&] {
          std::string bytes;
          if (raw.size() >= 2 && raw[0] == '\\' && raw[1] == 'x') {
            for (std::size_t i = 2; i + 1 < raw.size(); i += 2) {
              bytes += static_cast<char>(hex_digit(raw[i]) * 16 + hex_digit(raw[i + 1]));
            }
          }
          return bytes;
        });
    }
    return raw;
  }

  CellValue cell_of(std::size_t index, std::string_view raw) const {
    const Form form = columns_[index].form;
    if (form == Form::Integer || form == Form::Real) return {CellValue::Kind::Number, parse_double(raw), {}};
    return {CellValue::Kind::Text, 0, text_of(index, raw)};
  }

  std::string_view raw_text(int column) const {
    const PostgresqlClient& pq = session_->pq();
    return {pq.getvalue(current_.get(), row_, column),
            static_cast<std::size_t>(pq.getlength(current_.get(), row_, column))};
  }

  void on_row(int column) const {
    checked(column);
    if (!current_ || row_ >= session_->pq().ntuples(current_.get())) throw std::logic_error("No current row");
  }

  std::size_t checked(int column) const {
    if (column < 0 || column >= column_count()) {
      throw std::out_of_range("Column " + std::to_string(column) + " out of range");
    }
    return static_cast<std::size_t>(column);
  }

  std::optional<std::string>& value_of(std::string_view name) {
    if (!name.empty() && name.front() == ':') name.remove_prefix(1);
    for (std::size_t i = 0; i < names_.size(); ++i) {
      if (iequals(names_[i], name)) {
        if (executed_) reset();  // a new binding starts the statement over
        return values_[i];
      }
    }
    throw std::invalid_argument("The statement has no parameter " + std::string(name));
  }

  // The next result of this statement's stream; nullptr at its end.
  Result fetch() {
    const PostgresqlClient& pq = session_->pq();
    Result result(pq.get_result(session_->conn()), ResultDeleter{&pq});
    if (!result) session_->streaming(nullptr);
    return result;
  }

  // Reads the rest of the stream and drops it.
  void drain() {
    buffered_.clear();
    while (streaming()) fetch();
  }

  // The next result to read rows from: queued first, then the stream.
  Result next_result() {
    if (!buffered_.empty()) {
      Result result = std::move(buffered_.front());
      buffered_.pop_front();
      return result;
    }
    if (!streaming()) return Result(nullptr, ResultDeleter{&session_->pq()});
    return fetch();
  }

  // Moves to the next row; false at the end. Throws the server's error.
  bool advance() {
    const PostgresqlClient& pq = session_->pq();
    if (current_ && row_ + 1 < pq.ntuples(current_.get())) {
      ++row_;
      clear_cache();
      return true;
    }
    current_.reset();
    while (!finished_) {
      Result result = next_result();
      if (!result) {
        finished_ = true;
        break;
      }
      const ExecStatusType status = pq.result_status(result.get());
      if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
        if (columns_.empty()) describe(result.get());
        if (status == PGRES_TUPLES_OK) finished_ = true;  // the stream's last result
        if (pq.ntuples(result.get()) > 0) {
          current_ = std::move(result);
          row_ = 0;
          clear_cache();
          if (finished_) drain();
          return true;
        }
        continue;
      }
      const std::string reason = session_->reason_of(result.get());
      const std::string code = sqlstate_of(pq, result.get());
      drain();
      finished_ = true;
      session_->failed();
      throw DatabaseError(std::string(kEngine) + ": " + reason + " (reading: " + statement_excerpt(sql_) + ")", code);
    }
    drain();
    return false;
  }

  void describe(PGresult* result) {
    const PostgresqlClient& pq = session_->pq();
    columns_.clear();
    for (int i = 0; i < pq.nfields(result); ++i) {
      columns_.push_back({to_upper_ascii(pq.fname(result, i)), form_of(pq.ftype(result, i))});
    }
  }

  void send() {
    const PostgresqlClient& pq = session_->pq();
    session_->settle(this);
    std::vector<const char*> values;
    values.reserve(values_.size());
    for (const auto& value : values_) values.push_back(value ? value->c_str() : nullptr);
    if (pq.send_query_prepared(session_->conn(), name_.c_str(), static_cast<int>(values.size()), values.data(), nullptr,
                               nullptr, 0) != 1) {
      session_->failed();
      throw DatabaseError(std::string(kEngine) + ": " + trimmed(pq.error_message(session_->conn())) +
                          " (running: " + statement_excerpt(sql_) + ")");
    }
    session_->streaming(this);
    pq.set_single_row_mode(session_->conn());
  }

  // Running the statement up to its first row is where a server sorts or
  // waits: with a busy handler, that part runs on a helper thread while
  // this one calls the handler, and a false from it asks the server to
  // cancel. Later rows arrive on this thread.
  bool first_step() {
    columns_.clear();
    buffered_.clear();
    finished_ = false;
    current_.reset();
    send();
    executed_ = true;
    Connection::BusyHandler handler = session_->busy_handler();
    if (!handler) return advance();
    bool row = false;
    std::exception_ptr error;
    session_->set_busy(true);
    const BusyWaitOutcome outcome = wait_while_busy({.work =
                                                         [&] {
                                                           try {
                                                             row = advance();
                                                           } catch (...) {
                                                             error = std::current_exception();
                                                           }
                                                         },
                                                     .busy = std::move(handler),
                                                     .cancel = [this] { session_->cancel(); },
                                                     .cut = [this] { session_->cut(); }});
    session_->set_busy(false);
    if (outcome.busy_error) {
      session_->failed();
      drain();
      std::rethrow_exception(outcome.busy_error);
    }
    if (outcome.cancelled) {
      // Failed even when the server finished first: the caller asked. A
      // cancel request that arrives after the end must not meet the next
      // statement unchecked.
      session_->failed();
      drain();
      finished_ = true;
      current_.reset();
      if (!error) throw DatabaseError(std::string(kEngine) + ": cancelled (running: " + statement_excerpt(sql_) + ")");
    }
    if (error) std::rethrow_exception(error);
    return row;
  }

  [[noreturn]] void fail(const char* what, const PGresult* result) const {
    session_->failed();
    const PostgresqlClient& pq = session_->pq();
    const std::string reason = session_->reason_of(result);
    throw DatabaseError(std::string(kEngine) + ": " + reason + " (" + what + ": " + statement_excerpt(sql_) + ")",
                        sqlstate_of(pq, result));
  }
};

void Session::settle(const PostgresqlStatement* for_whom) {
  // Whatever goes to the server next is a new exchange: a cancel asked for
  // an earlier one is not its reason to fail.
  statement_started();
  if (streaming_ != nullptr && streaming_ != for_whom) streaming_->buffer_rest();
  if (streaming_ != nullptr && streaming_ == for_whom) {
    // Its own earlier execution: what is left of it goes.
    while (PGresult* result = pq_.get_result(conn_)) pq_.clear(result);
    streaming_ = nullptr;
  }
}

class PostgresqlConnection final : public Connection {
 public:
  explicit PostgresqlConnection(std::shared_ptr<Session> session) : session_(std::move(session)) {}

  std::unique_ptr<Statement> prepare(std::string_view sql) override {
    session_->refuse_while_busy(sql);
    session_->revive();
    // The server's text, checked as the server reads it.
    std::string numbered = to_numbered(sql, SqlDialect::Postgresql);
    if (session_->settings().read_only) {
      const char* conforming = session_->pq().parameter_status(session_->conn(), "standard_conforming_strings");
      // (Unknown only on a connection already gone, which the server refuses anyway.)
      if (conforming != nullptr && std::string_view(conforming) != "on") {
        // Then '...' takes backslash escapes, which the check does not read so.
        throw DatabaseError(std::string(kEngine) +
                            ": refused: the session reads backslashes in '...' as escapes "
                            "(standard_conforming_strings is off) (preparing: " +
                            statement_excerpt(sql) + ")");
      }
      require_read_only_query(
          numbered, kEngine,
          rules_for(kEngine, session_->settings().allowed_procedures, session_->settings().allowed_functions));
    }
    return std::make_unique<PostgresqlStatement>(session_, sql, std::move(numbered));
  }
  std::string engine() const override { return kEngine; }
  std::string authenticated_login() const override { return session_->login(); }

  void cancel() noexcept override { session_->cancel(); }
  void cut() noexcept override { session_->cut(); }
  BusyHandler set_busy_handler(BusyHandler handler) noexcept override {
    return session_->set_busy_handler(std::move(handler));
  }
  void begin_run() override {
    session_->revive();
    session_->begin_run();
  }
  void end_run() noexcept override { session_->end_run(); }

 private:
  std::shared_ptr<Session> session_;
};

}  // namespace

std::unique_ptr<Connection> open_postgresql(const ConnectionSettings& settings) {
  return std::make_unique<PostgresqlConnection>(std::make_shared<Session>(settings));
}

}  // namespace host::db
