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

namespace host::db {

struct ServerCancel::Native {
  std::shared_ptr<PGcancel> postgresql;  // shared with a cancel still on its way
  int postgresql_socket{-1};
  isc_db_handle firebird{0};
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
    PGconn* connection = nullptr;
    if (handle_of(handle, {"PGconn*", "pg_conn*"}, connection) && connection != nullptr) {
      native->postgresql.reset(PQgetCancel(connection), PQfreeCancel);
      native->postgresql_socket = PQsocket(connection);
    }
  } else if (engine_ == "firebird") {
    isc_db_handle attachment = 0;
    if (handle_of(handle, {"isc_db_handle", "uint", "unsigned int", "FB_API_HANDLE"}, attachment)) {
      native->firebird = attachment;
    }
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
    in_background([request = native_->postgresql] {
      char error[256];
      PQcancel(request.get(), error, sizeof error);
    });
  } else if (native_->firebird != 0) {
    // Sent on the attachment's own connection without waiting for an
    // answer; made here, under the lock, so the attachment outlives it.
    ISC_STATUS_ARRAY status{};
    fb_cancel_operation(status, &native_->firebird, fb_cancel_raise);
  } else if (native_->odbc_statement != nullptr) {
    // Under the lock: the statement can not be freed meanwhile.
    SQLCancel(native_->odbc_statement);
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
    fb_cancel_operation(status, &native_->firebird, fb_cancel_abort);
  }
}

}  // namespace host::db
