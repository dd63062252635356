#include "apps/desktop/off_thread_connection.h"

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "apps/desktop/threaded_connection.h"
#include "host/db/busy_wait.h"
#include "host/db/data_module.h"

namespace desktop {

namespace {

// What a connection and the statements it prepared share: a statement
// that outlives its connection runs what is left on the caller's thread.
class Runner {
 public:
  // `moves`: the engine's client may be called from another thread. A Qt
  // SQL connection handed over already open (not through the data
  // module's settings) stays on the thread that opened it: there only the
  // run up to the first row, which the driver itself hands to a helper
  // thread, is waited for so.
  Runner(host::db::Connection& inner, bool moves) : inner_(&inner), moves_(moves) {}
  void forget() { inner_ = nullptr; }
  // Closes a statement off the window's thread; while another call works,
  // once that call has ended (never two calls on one connection at once).
  void dispose(std::unique_ptr<host::db::Statement> statement) noexcept {
    if (busy_) {
      dead_.push_back(std::move(statement));
      return;
    }
    try {
      run([&statement] { statement.reset(); });
    } catch (...) {
      // Only a cancel of the wait ends here; the statement is closed.
    }
    statement.reset();
  }
  host::db::Connection::BusyHandler set_handler(host::db::Connection::BusyHandler handler) {
    if (!moves_ && inner_ != nullptr) inner_->set_busy_handler(handler);
    return std::exchange(handler_, std::move(handler));
  }

  // Runs `work` on a helper thread; the window's thread meanwhile runs the
  // handler. Throws what the work threw, or, when the wait was cancelled,
  // the cancel as an error.
  void run(const std::function<void()>& work) {
    if (inner_ == nullptr) return work();
    if (busy_) {
      // A handler runs a window's events: what they started must not reach
      // the engine while it works for someone else.
      throw host::db::DatabaseError(inner_->engine() + ": another statement is still running on this connection");
    }
    busy_ = true;
    struct Clear {
      Runner& runner;
      ~Clear() {
        runner.busy_ = false;
        // What was closed meanwhile closes now, the connection being free.
        auto dead = std::move(runner.dead_);
        dead.clear();
      }
    } clear{*this};
    const host::db::Connection::BusyHandler handler = handler_;
    struct Done {
      bool own;
      ~Done() {
        if (own && database_wait().done) database_wait().done();
      }
    } done{!handler};
    bool user_cancelled = false;
    const auto own_wait = [&user_cancelled] {
      const auto& wait = database_wait().busy;
      user_cancelled = wait && !wait();
      return !user_cancelled;
    };
    if (!moves_) {
      if (handler) return work();
      const host::db::BusyScope scope(*inner_, own_wait);
      try {
        work();
      } catch (const host::db::DatabaseError&) {
        if (user_cancelled) throw host::db::DatabaseError(kCancelled);
        throw;
      }
      return;
    }
    host::db::Connection& inner = *inner_;
    const auto outcome = host::db::wait_while_busy({.work = work,
                                                    .busy =
                                                        [&] {
                                                          if (handler) return handler();
                                                          return own_wait();
                                                        },
                                                    .cancel = [&inner] { inner.cancel(); },
                                                    .cut = [&inner] { inner.cut(); }});
    if (outcome.busy_error) std::rethrow_exception(outcome.busy_error);
    if (outcome.cancelled) {
      // The work ended (with the engine's error, or on time after all);
      // either way the user asked to stop.
      if (!handler) throw host::db::DatabaseError(kCancelled);
      throw host::db::DatabaseError(inner.engine() + ": cancelled");
    }
  }

 private:
  static constexpr const char* kCancelled = kDatabaseWaitCancelled;
  host::db::Connection* inner_;
  bool moves_;
  host::db::Connection::BusyHandler handler_;
  bool busy_{false};
  std::vector<std::unique_ptr<host::db::Statement>> dead_;
};

class OffThreadStatement final : public host::db::Statement {
 public:
  OffThreadStatement(std::shared_ptr<Runner> runner, std::unique_ptr<host::db::Statement> inner)
      : runner_(std::move(runner)), inner_(std::move(inner)) {}
  ~OffThreadStatement() override { runner_->dispose(std::move(inner_)); }

  const std::vector<std::string>& parameter_names() const override { return inner_->parameter_names(); }
  void bind_null(std::string_view name) override { inner_->bind_null(name); }
  void bind_text(std::string_view name, std::string_view value) override { inner_->bind_text(name, value); }
  void bind_real(std::string_view name, double value) override { inner_->bind_real(name, value); }
  void bind_datetime(std::string_view name, host::TDateTime value) override { inner_->bind_datetime(name, value); }
  bool step() override {
    if (stepped_) return inner_->step();
    bool row = false;
    runner_->run([&] { row = inner_->step(); });
    stepped_ = true;
    return row;
  }
  void reset() override {
    runner_->run([this] { inner_->reset(); });
    stepped_ = false;
  }
  int column_count() const override { return inner_->column_count(); }
  std::string_view column_name(int column) const override { return inner_->column_name(column); }
  bool column_is_null(int column) const override { return inner_->column_is_null(column); }
  std::string_view column_text(int column) const override { return inner_->column_text(column); }
  double column_real(int column) const override { return inner_->column_real(column); }
  host::db::CellValue column_value(int column) const override { return inner_->column_value(column); }
  void column_values(std::span<const int> columns, std::span<host::db::CellValue> out) const override {
    inner_->column_values(columns, out);
  }

 private:
  std::shared_ptr<Runner> runner_;
  std::unique_ptr<host::db::Statement> inner_;
  // The run up to the first row is where a server sorts or waits; the rows
  // after it stream on the caller's thread, at the engine's own pace.
  bool stepped_{false};
};

class OffThreadConnection final : public host::db::Connection {
 public:
  explicit OffThreadConnection(std::unique_ptr<host::db::Connection> inner)
      : inner_(std::move(inner)), runner_(std::make_shared<Runner>(*inner_, inner_->engine() == "postgresql")) {}
  ~OffThreadConnection() override { runner_->forget(); }
  OffThreadConnection(const OffThreadConnection&) = delete;
  OffThreadConnection& operator=(const OffThreadConnection&) = delete;

  std::unique_ptr<host::db::Statement> prepare(std::string_view sql) override {
    std::unique_ptr<host::db::Statement> statement;
    runner_->run([&] { statement = inner_->prepare(sql); });
    return std::make_unique<OffThreadStatement>(runner_, std::move(statement));
  }
  std::string engine() const override { return inner_->engine(); }
  std::string sql_engine() const override { return inner_->sql_engine(); }
  std::string dbms_name() const override { return inner_->dbms_name(); }
  std::string authenticated_login() const override { return inner_->authenticated_login(); }
  void cancel() noexcept override { inner_->cancel(); }
  void cut() noexcept override { inner_->cut(); }
  // Kept here where the calls move, not passed on: the engine would call
  // it on the helper thread.
  BusyHandler set_busy_handler(BusyHandler handler) noexcept override {
    return runner_->set_handler(std::move(handler));
  }
  void begin_run() override {
    runner_->run([this] { inner_->begin_run(); });
  }
  void end_run() noexcept override {
    try {
      runner_->run([this] { inner_->end_run(); });
    } catch (...) {
      // Only a cancel of the wait ends here; the engine's end_run has run.
    }
  }

 private:
  std::unique_ptr<host::db::Connection> inner_;
  std::shared_ptr<Runner> runner_;
};

}  // namespace

std::unique_ptr<host::db::Connection> off_window_thread(std::unique_ptr<host::db::Connection> connection) {
  if (!connection || connection->engine() == "sqlite" || is_on_own_thread(*connection)) return connection;
  return std::make_unique<OffThreadConnection>(std::move(connection));
}

void keep_database_off_window_thread() {
  static const bool wrapped = [] {
    host::db::dtmDBGeral().OpenConnectionsWith([](const host::db::ConnectionSettings& settings) {
      if (settings.engine == "firebird" || settings.engine == "odbc") return open_on_own_thread(settings);
      return host::db::open_connection(settings);
    });
    host::db::dtmDBGeral().WrapConnections(off_window_thread);
    return true;
  }();
  (void)wrapped;
}

}  // namespace desktop
