#pragma once
// PostgreSQL's cancel request for one connection. The request is a
// connection of its own to the server, and libpq's PQcancel waits for the
// server's answer without a time limit, so a stopped server would hold it
// for good. It is sent from a child process (PQcancel is safe there: it is
// made to be called from a signal handler), which a thread of this object
// waits for at most `wait` and kills after that. One request at a time: a
// request while one is on its way adds nothing (the caller's cut() is the
// answer to a server that does not reply). The thread is joined by the
// next request and by the destructor, which thus waits at most `wait`.
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

#include "host/db/postgresql_client.h"

namespace host::db {

class PostgresqlCancel {
 public:
  explicit PostgresqlCancel(std::chrono::milliseconds wait = std::chrono::milliseconds(3000)) : wait_(wait) {}
  ~PostgresqlCancel();
  PostgresqlCancel(const PostgresqlCancel&) = delete;
  PostgresqlCancel& operator=(const PostgresqlCancel&) = delete;

  // The connection the requests are for; nullptr when it is gone. Waits for
  // a request on its way.
  void arm(const PostgresqlClient& client, PGconn* connection);
  // Never blocks; safe from any thread.
  void request() noexcept;
  // True while a request's thread is still out (for tests).
  bool pending() const;

 private:
  void join();

  std::chrono::milliseconds wait_;
  mutable std::mutex mutex_;
  const PostgresqlClient* client_{nullptr};
  std::shared_ptr<PGcancel> cancel_;
  std::thread sender_;
  std::shared_ptr<bool> done_;  // the sender's end, under mutex_
};

}  // namespace host::db
