#include "host/db/server_cancel.h"

#include <QSqlDatabase>
#include <QSqlDriver>

#include <ibase.h>
#include <sql.h>

#include <cstring>
#include <initializer_list>

#include "host/db/client_library.h"

namespace host::db {

namespace {

// The few functions each client library is asked for, looked up when a
// connection to its engine first opens. The headers give their types only:
// the program does not link the libraries (host/db/client_library.h).
struct FirebirdClient {
  decltype(&fb_cancel_operation) cancel_operation;
};

struct OdbcClient {
  decltype(&SQLCancel) cancel;
};

// Loaded once; a failed load is tried again by the next connection.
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

}  // namespace

ServerCancel::ServerCancel(std::string engine) : engine_(std::move(engine)) {}
ServerCancel::~ServerCancel() = default;

void ServerCancel::arm(const QSqlDatabase& database) {
  auto native = std::make_unique<Native>();
  const QVariant handle = database.driver() != nullptr ? database.driver()->handle() : QVariant();
  if (engine_ == "firebird") {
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
  if (native_->firebird != 0) {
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
  if (native_->firebird != 0) {
    ISC_STATUS_ARRAY status{};
    native_->firebird_client->cancel_operation(status, &native_->firebird, fb_cancel_abort);
  }
}

}  // namespace host::db
