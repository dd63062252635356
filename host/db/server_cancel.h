#pragma once
// The engines' own cancel calls, which Qt SQL does not offer: Firebird's
// fb_cancel_operation, ODBC's SQLCancel, reached through the native handles
// the Qt drivers expose. Every member may be called from any thread; none
// waits for the server. (PostgreSQL's is postgresql_cancel.h.)
#include <QVariant>

#include <memory>
#include <mutex>
#include <string>

class QSqlDatabase;

namespace host::db {

class ServerCancel {
 public:
  explicit ServerCancel(std::string engine);
  ~ServerCancel();
  ServerCancel(const ServerCancel&) = delete;
  ServerCancel& operator=(const ServerCancel&) = delete;

  // Takes the native handles of a connection just opened; forget() drops
  // them before that connection closes.
  void arm(const QSqlDatabase& database);
  void forget();

  // The statement running now (ODBC cancels statements, not connections).
  void statement_started(const QVariant& statement_handle);
  void statement_ended();

  void cancel();
  void cut();

 private:
  struct Native;
  std::string engine_;
  std::mutex mutex_;
  std::unique_ptr<Native> native_;
};

}  // namespace host::db
