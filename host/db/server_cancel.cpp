#include "host/db/server_cancel.h"

#include <QSqlDatabase>
#include <QSqlDriver>

#include <ibase.h>
#include <libpq-fe.h>
#include <sql.h>
#include <sys/socket.h>

#include <cstring>
#include <initializer_list>
#include <thread>

#include "host/db/client_library.h"

namespace host::db {

namespace {

// The few functions each client library is asked for, looked up when a
// connection to its engine first opens. The headers give their types only:
// the program does not link the libraries (host/db/client_library.h).
struct PostgresqlClient {
  decltype(&PQgetCancel) get_cancel;
  decltype(&PQfreeCancel) free_cancel;
  decltype(&PQcancel) cancel;
  decltype(&PQsocket) socket;
};

struct FirebirdClient {
  decltype(&fb_cancel_operation) cancel_operation;
};

struct OdbcClient {
  decltype(&SQLCancel) cancel;
};

// Loaded once; a failed load is tried again by the next connection.
const PostgresqlClient& postgresql_client() {
  static const PostgresqlClient client = [] {
    const ClientLibrary library("postgresql", "libpq.so.5", "libpq5");
    return PostgresqlClient{library.function<decltype(PQgetCancel)>("PQgetCancel"),
                            library.function<decltype(PQfreeCancel)>("PQfreeCancel"),
                            library.function<decltype(PQcancel)>("PQcancel"),
                            library.function<decltype(PQsocket)>("PQsocket")};
  }();
  return client;
}

const FirebirdClient& firebird_client() {
  static const FirebirdClient client = [] {
    const ClientLibrary library("firebird", "libfbclient.so.2", "libfbclient2");
    return FirebirdClient{library.function<decltype(fb_cancel_operation)>("fb_cancel_operation")};
  }();
  return client;
}

const OdbcClient& odbc_client() {
  static const OdbcClient client = [] {
    const ClientLibrary library("odbc", "libodbc.so.2", "libodbc2");
    return OdbcClient{library.function<decltype(SQLCancel)>("SQLCancel")};
  }();
  return client;
}

}  // namespace

struct ServerCancel::Native {
  const PostgresqlClient* postgresql_client{nullptr};
  std::shared_ptr<PGcancel> postgresql;  // shared with a cancel still on its way
  int postgresql_socket{-1};
  const FirebirdClient* firebird_client{nullptr};
  isc_db_handle firebird{0};
  const OdbcClient* odbc_client{nullptr};
  SQLHANDLE odbc_statement{nullptr};
};

namespace {

// The Qt drivers wrap their handles under the name of the handle's type or
// of the type it is declared as ("isc_db_handle" is an unsigned int).
template <typename Handle>
bool handle_of(const QVariant& value, std::initializer_list<const char*> type_names, Handle& out) {
  if (!value.isValid() || value.typeName() == nullptr || value.metaType().sizeOf() != sizeof(Handle)) return false;
  for (const char* name : type_names) {
    if (std::strcmp(value.typeName(), name) == 0) {
      out = *static_cast<const Handle*>(value.constData());
      return true;
    }
  }
  return false;
}

// PostgreSQL's cancel request is a connection of its own to the server,
// which may not answer (a stopped server): it must not hold up the thread
// that asked for it. It holds its own share of the request's data.
template <typename Work>
void in_background(Work work) {
  std::thread(std::move(work)).detach();
}

}  // namespace

ServerCancel::ServerCancel(std::string engine) : engine_(std::move(engine)) {}
ServerCancel::~ServerCancel() = default;

void ServerCancel::arm(const QSqlDatabase& database) {
  auto native = std::make_unique<Native>();
  const QVariant handle = database.driver() != nullptr ? database.driver()->handle() : QVariant();
  if (engine_ == "postgresql") {
    const PostgresqlClient& client = postgresql_client();
    native->postgresql_client = &client;
    PGconn* connection = nullptr;
    if (handle_of(handle, {"PGconn*", "pg_conn*"}, connection) && connection != nullptr) {
      native->postgresql.reset(client.get_cancel(connection), client.free_cancel);
      native->postgresql_socket = client.socket(connection);
    }
  } else if (engine_ == "firebird") {
    native->firebird_client = &firebird_client();
    isc_db_handle attachment = 0;
    if (handle_of(handle, {"isc_db_handle", "uint", "unsigned int", "FB_API_HANDLE"}, attachment)) {
      native->firebird = attachment;
    }
  } else if (engine_ == "odbc") {
    native->odbc_client = &odbc_client();
  }
  const std::lock_guard lock(mutex_);
  native_ = std::move(native);
}

void ServerCancel::forget() {
  const std::lock_guard lock(mutex_);
  native_.reset();
}

void ServerCancel::statement_started(const QVariant& statement_handle) {
  SQLHANDLE statement = nullptr;
  if (engine_ != "odbc" || !handle_of(statement_handle, {"SQLHANDLE", "void*"}, statement)) return;
  const std::lock_guard lock(mutex_);
  if (native_) native_->odbc_statement = statement;
}

void ServerCancel::statement_ended() {
  const std::lock_guard lock(mutex_);
  if (native_) native_->odbc_statement = nullptr;
}

void ServerCancel::cancel() {
  const std::lock_guard lock(mutex_);
  if (!native_) return;
  if (native_->postgresql) {
    in_background([request = native_->postgresql, send = native_->postgresql_client->cancel] {
      char error[256];
      send(request.get(), error, sizeof error);
    });
  } else if (native_->firebird != 0) {
    // Sent on the attachment's own connection without waiting for an
    // answer; made here, under the lock, so the attachment outlives it.
    ISC_STATUS_ARRAY status{};
    native_->firebird_client->cancel_operation(status, &native_->firebird, fb_cancel_raise);
  } else if (native_->odbc_statement != nullptr) {
    // Under the lock: the statement can not be freed meanwhile.
    native_->odbc_client->cancel(native_->odbc_statement);
  }
}

void ServerCancel::cut() {
  const std::lock_guard lock(mutex_);
  if (!native_) return;
  if (native_->postgresql_socket >= 0) {
    // The descriptor stays libpq's; shut down, its reads fail at once.
    ::shutdown(native_->postgresql_socket, SHUT_RDWR);
  } else if (native_->firebird != 0) {
    ISC_STATUS_ARRAY status{};
    native_->firebird_client->cancel_operation(status, &native_->firebird, fb_cancel_abort);
  }
}

}  // namespace host::db
