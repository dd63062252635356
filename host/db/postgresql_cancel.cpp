#include "host/db/postgresql_cancel.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <system_error>

namespace host::db {

namespace {

// The child's whole life: the request and its end. Nothing here allocates
// or takes a lock another thread may have held at the fork.
[[noreturn]] void send_in_child(const PostgresqlClient& client, PGcancel* cancel) {
  char error[256];
  _exit(client.cancel(cancel, error, sizeof error) == 1 ? 0 : 1);
}

void wait_or_kill(pid_t child, std::chrono::milliseconds wait) {
  const auto deadline = std::chrono::steady_clock::now() + wait;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child || (ended < 0 && errno != EINTR)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(child, SIGKILL);
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

PostgresqlCancel::~PostgresqlCancel() { join(); }

void PostgresqlCancel::join() {
  std::thread sender;
  {
    const std::lock_guard lock(mutex_);
    sender = std::move(sender_);
  }
  if (sender.joinable()) sender.join();
}

void PostgresqlCancel::arm(const PostgresqlClient& client, PGconn* connection) {
  join();
  std::shared_ptr<PGcancel> cancel;
  if (connection != nullptr) cancel.reset(client.get_cancel(connection), client.free_cancel);
  const std::lock_guard lock(mutex_);
  client_ = &client;
  cancel_ = std::move(cancel);
}

bool PostgresqlCancel::pending() const {
  const std::lock_guard lock(mutex_);
  return sender_.joinable() && !*done_;
}

void PostgresqlCancel::request() noexcept {
  const std::lock_guard lock(mutex_);
  if (!cancel_) return;
  if (sender_.joinable()) {
    if (!*done_) return;
    sender_.join();  // it has ended: only its return is left
  }
  try {
    auto done = std::make_shared<bool>(false);
    sender_ = std::thread([this, done, cancel = cancel_, client = client_, wait = wait_] {
      const pid_t child = ::fork();
      if (child == 0) send_in_child(*client, cancel.get());
      if (child > 0) wait_or_kill(child, wait);
      const std::lock_guard end(mutex_);
      *done = true;
    });
    done_ = std::move(done);
  } catch (const std::system_error&) {
    // No thread to send it from: the caller's cut() remains.
  }
}

}  // namespace host::db
