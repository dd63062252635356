#include "apps/desktop/threaded_connection.h"

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "apps/desktop/connection_thread.h"
#include "apps/desktop/database_wait.h"

namespace desktop {

namespace {

using host::db::DatabaseError;

// The client's connection as its thread holds it; only its thread touches
// the connection itself, but for the engine's cancel calls.
struct Engine {
  std::mutex mutex;  // guards `connection` for the cancels, and `info`
  std::unique_ptr<host::db::Connection> connection;
  std::atomic<bool> lost{false};
  struct Info {
    std::string sql_engine, dbms_name, login;
  } info;

  // On the thread, after every call: what the caller's thread reads.
  void note() {
    const std::lock_guard lock(mutex);
    if (connection) info = {connection->sql_engine(), connection->dbms_name(), connection->authenticated_login()};
  }
  Info read() {
    const std::lock_guard lock(mutex);
    return info;
  }
  // The cancel calls may wait on a server that does not answer (ODBC's
  // asks it on a connection of its own): the window never waits for them.
  static void cancel(const std::shared_ptr<Engine>& engine, bool cut) {
    try {
      std::thread([engine, cut] {
        const std::lock_guard lock(engine->mutex);
        if (!engine->connection) return;
        if (cut) {
          engine->connection->cut();
        } else {
          engine->connection->cancel();
        }
      }).detach();
    } catch (const std::system_error&) {
      // No thread to be had: the wait ends when the server answers.
    }
  }
};

// A thread and the connection living on it.
struct Attachment {
  std::shared_ptr<ConnectionThread> thread;
  std::shared_ptr<Engine> engine;
};

// What a connection and its statements share: the attachment of now and
// how a call waits for it.
class Channel {
 public:
  explicit Channel(host::db::ConnectionSettings settings) : settings_(std::move(settings)) {}
  ~Channel() { release(current_); }

  const std::string& engine_name() const { return settings_.engine; }
  Attachment& current() { return current_; }
  // From any thread (an interrupt's watcher cancels).
  std::shared_ptr<Engine> current_engine() const {
    const std::lock_guard lock(current_mutex_);
    return current_.engine;
  }

  // The attachment a new statement or run uses, connecting again after a
  // connection given up, unless a run is still open on that one.
  Attachment& usable() {
    if (current_.engine && !current_.engine->lost) return current_;
    if (current_.engine && runs_ > 0) {
      throw DatabaseError(settings_.engine +
                          ": the connection to the database was lost and could not be made again: the server stopped "
                          "answering during this run");
    }
    Attachment fresh{std::make_shared<ConnectionThread>(), std::make_shared<Engine>()};
    call(fresh, [engine = fresh.engine, settings = settings_] {
      auto opened = host::db::open_connection(settings);
      {
        const std::lock_guard lock(engine->mutex);
        engine->connection = std::move(opened);
      }
      engine->note();
    });
    Attachment old;
    {
      const std::lock_guard lock(current_mutex_);
      old = std::exchange(current_, std::move(fresh));
    }
    release(std::move(old));
    return current_;
  }

  // Runs `task` on the attachment's thread and waits for it with the
  // caller's handler or the desktop's own wait; a cancelled wait throws.
  void call(const Attachment& attachment, std::function<void()> task) {
    if (attachment.engine->lost) throw DatabaseError(lost_text());
    if (busy_) {
      // A handler runs a window's events: what they started must not reach
      // the engine while it works for someone else.
      throw DatabaseError(settings_.engine + ": another statement is still running on this connection");
    }
    busy_ = true;
    struct Clear {
      bool& busy;
      ~Clear() { busy = false; }
    } clear{busy_};
    const host::db::Connection::BusyHandler handler = handler_;
    struct Done {
      bool own;
      ~Done() {
        if (own && database_wait().done) database_wait().done();
      }
    } done{!handler};
    const std::shared_ptr<Engine> engine = attachment.engine;
    const ThreadWaitOutcome outcome = attachment.thread->run(
        [engine, task = std::move(task)] {
          task();
          engine->note();
        },
        {.busy =
             [&handler] {
               if (handler) return handler();
               const auto& wait = database_wait().busy;
               return !wait || wait();
             },
         .cancel = [engine] { Engine::cancel(engine, false); },
         .cut = [engine] { Engine::cancel(engine, true); }});
    if (outcome.given_up) engine->lost = true;
    if (outcome.busy_error) std::rethrow_exception(outcome.busy_error);
    if (outcome.cancelled) {
      // The work ended (with the engine's error, or on time after all), or
      // was given up; either way the user asked to stop.
      if (!handler) throw DatabaseError(kDatabaseWaitCancelled);
      throw DatabaseError(settings_.engine + ": cancelled");
    }
  }

  // Later rows: here when the thread is idle, otherwise there.
  void call_here_if_idle(const Attachment& attachment, std::function<void()> work) {
    if (attachment.engine->lost) throw DatabaseError(lost_text());
    if (busy_) throw DatabaseError(settings_.engine + ": another statement is still running on this connection");
    if (attachment.thread->run_here_if_idle(work)) return;
    call(attachment, std::move(work));
  }

  host::db::Connection::BusyHandler set_handler(host::db::Connection::BusyHandler handler) {
    return std::exchange(handler_, std::move(handler));
  }
  int& runs() { return runs_; }

  // Closes `what` on its own thread, never waiting for it.
  static void dispose(const Attachment& attachment, std::shared_ptr<void> what) {
    if (!attachment.thread) return;
    attachment.thread->post([what = std::move(what)]() mutable { what.reset(); });
  }

 private:
  std::string lost_text() const {
    return settings_.engine +
           ": the connection to the database was lost and could not be made again: the server stopped answering";
  }
  // The connection closes on its thread; the thread ends after it.
  static void release(Attachment attachment) {
    if (!attachment.thread) return;
    attachment.thread->post([engine = attachment.engine] {
      std::unique_ptr<host::db::Connection> closing;
      {
        const std::lock_guard lock(engine->mutex);
        closing = std::move(engine->connection);
      }
    });
  }

  host::db::ConnectionSettings settings_;
  mutable std::mutex current_mutex_;  // guards the swap of current_ against the cancels
  Attachment current_;
  host::db::Connection::BusyHandler handler_;
  bool busy_{false};
  int runs_{0};
};

class ThreadedStatement final : public host::db::Statement {
 public:
  ThreadedStatement(std::shared_ptr<Channel> channel, Attachment attachment, std::shared_ptr<host::db::Statement> inner)
      : channel_(std::move(channel)), attachment_(std::move(attachment)), inner_(std::move(inner)) {}
  ~ThreadedStatement() override { Channel::dispose(attachment_, std::move(inner_)); }

  const std::vector<std::string>& parameter_names() const override { return inner_->parameter_names(); }
  // A binding after a run starts the statement over, which the engine may
  // do on the server.
  void bind_null(std::string_view name) override {
    on_thread([inner = inner_, name = std::string(name)] { inner->bind_null(name); });
  }
  void bind_text(std::string_view name, std::string_view value) override {
    on_thread(
        [inner = inner_, name = std::string(name), value = std::string(value)] { inner->bind_text(name, value); });
  }
  void bind_real(std::string_view name, double value) override {
    on_thread([inner = inner_, name = std::string(name), value] { inner->bind_real(name, value); });
  }
  void bind_datetime(std::string_view name, host::TDateTime value) override {
    on_thread([inner = inner_, name = std::string(name), value] { inner->bind_datetime(name, value); });
  }
  bool step() override {
    if (stepped_) {
      auto row = std::make_shared<bool>(false);
      channel_->call_here_if_idle(attachment_, [inner = inner_, row] { *row = inner->step(); });
      return *row;
    }
    auto row = std::make_shared<bool>(false);
    on_thread([inner = inner_, row] { *row = inner->step(); });
    stepped_ = true;
    return *row;
  }
  void reset() override {
    on_thread([inner = inner_] { inner->reset(); });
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
  void on_thread(std::function<void()> task) { channel_->call(attachment_, std::move(task)); }

  std::shared_ptr<Channel> channel_;
  Attachment attachment_;
  std::shared_ptr<host::db::Statement> inner_;
  // The run up to the first row is where a server sorts or waits.
  bool stepped_{false};
};

class ThreadedConnection final : public host::db::Connection {
 public:
  explicit ThreadedConnection(const host::db::ConnectionSettings& settings)
      : channel_(std::make_shared<Channel>(settings)) {
    channel_->usable();
  }

  std::unique_ptr<host::db::Statement> prepare(std::string_view sql) override {
    const Attachment attachment = channel_->usable();
    auto prepared = std::make_shared<std::shared_ptr<host::db::Statement>>();
    channel_->call(attachment, [engine = attachment.engine, sql = std::string(sql), prepared] {
      *prepared = engine->connection->prepare(sql);
    });
    return std::make_unique<ThreadedStatement>(channel_, attachment, std::move(*prepared));
  }
  std::string engine() const override { return channel_->engine_name(); }
  std::string sql_engine() const override { return info().sql_engine; }
  std::string dbms_name() const override { return info().dbms_name; }
  std::string authenticated_login() const override { return info().login; }
  void cancel() noexcept override {
    if (auto engine = channel_->current_engine()) Engine::cancel(engine, false);
  }
  void cut() noexcept override {
    if (auto engine = channel_->current_engine()) Engine::cancel(engine, true);
  }
  // Kept here, where the calls wait, not passed on: the engine would call
  // it on its own thread.
  BusyHandler set_busy_handler(BusyHandler handler) noexcept override {
    return channel_->set_handler(std::move(handler));
  }
  void begin_run() override {
    const Attachment attachment = channel_->usable();
    channel_->call(attachment, [engine = attachment.engine] { engine->connection->begin_run(); });
    ++channel_->runs();
  }
  void end_run() noexcept override {
    if (channel_->runs() > 0) --channel_->runs();
    const Attachment attachment = channel_->current();
    if (!attachment.engine || attachment.engine->lost) return;
    try {
      channel_->call(attachment, [engine = attachment.engine] { engine->connection->end_run(); });
    } catch (...) {
      // Only a cancel of the wait ends here; the engine's end_run has run,
      // or runs once the server answers.
    }
  }

 private:
  Engine::Info info() const {
    const auto engine = channel_->current_engine();
    return engine ? engine->read() : Engine::Info{};
  }

  std::shared_ptr<Channel> channel_;
};

}  // namespace

std::unique_ptr<host::db::Connection> open_on_own_thread(const host::db::ConnectionSettings& settings) {
  return std::make_unique<ThreadedConnection>(settings);
}

bool is_on_own_thread(const host::db::Connection& connection) {
  return dynamic_cast<const ThreadedConnection*>(&connection) != nullptr;
}

}  // namespace desktop
