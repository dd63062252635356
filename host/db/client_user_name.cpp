/*
 * Asks a connection's ODBC driver for the login name: it takes the native handle out of Qt's
 * driver object and calls SQLGetInfo on it through a pointer looked up at run time.
 */
#include "host/db/client_user_name.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sql.h>
#include <sqlext.h>

#include <array>
#include <cstring>

#include "host/db/client_library.h"
#include "host/db/driver.h"

namespace host::db {

std::string odbc_user_name(const QSqlDatabase& database) {
  static const auto get_info = [] {
    // Runs on the first call, and again on a later one if loading threw. The pointer outlasts this
    // local object because the library handle is never closed.
    const ClientLibrary library("odbc", "libodbc.so.2", "libodbc2");
    return library.function<decltype(SQLGetInfo)>("SQLGetInfo");
  }();
  const QVariant handle = database.driver() != nullptr ? database.driver()->handle() : QVariant();
  // SQLHANDLE is a void*, and Qt names the type either way.
  const char* type = handle.isValid() ? handle.typeName() : nullptr;
  // The cast below reads raw bytes, so type name and size must both match first.
  if (type == nullptr || (std::strcmp(type, "SQLHANDLE") != 0 && std::strcmp(type, "void*") != 0) ||
      handle.metaType().sizeOf() != sizeof(SQLHANDLE))
    throw DatabaseError("odbc: the driver gives no connection handle to ask for its user name");
  const SQLHANDLE connection = *static_cast<const SQLHANDLE*>(handle.constData());
  std::array<SQLCHAR, 256> name{};
  SQLSMALLINT length = 0;
  const SQLRETURN result =
      get_info(connection, SQL_USER_NAME, name.data(), static_cast<SQLSMALLINT>(name.size()), &length);
  if (!SQL_SUCCEEDED(result)) throw DatabaseError("odbc: the driver does not tell the connection's user name");
  // A truncated name still reports its full length; 255 characters is the most that fits beside
  // the terminating null.
  if (length < 0 || static_cast<std::size_t>(length) >= name.size())
    throw DatabaseError("odbc: the connection's user name is longer than any login");
  return std::string(reinterpret_cast<const char*>(name.data()), static_cast<std::size_t>(length));
}

}  // namespace host::db
