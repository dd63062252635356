/*
 * Asks an ODBC driver for the product and login names behind a connection that Qt opened. The
 * handle is taken out of its QVariant only after its type is checked, then info_text queries each
 * name on its own, so one can be empty while the other is filled.
 */
#include "host/db/odbc_info.h"

#include <sql.h>
#include <sqlext.h>

#include <cstring>

#include "host/db/client_library.h"

namespace host::db {

namespace {

std::string info_text(decltype(&SQLGetInfo) get_info, SQLHANDLE connection, SQLUSMALLINT what) {
  char text[256] = {};
  SQLSMALLINT length = 0;
  const SQLRETURN rc = get_info(connection, what, text, sizeof text, &length);
  if (!SQL_SUCCEEDED(rc)) return {};
  // A name over 255 bytes is cut yet still counts as success, with length giving the full size;
  // strlen stays inside the buffer.
  return std::string(text, std::strlen(text));
}

}  // namespace

OdbcInfo odbc_info(const QVariant& connection_handle) {
  static const auto get_info = [] {
    const ClientLibrary library("odbc", "libodbc.so.2", "libodbc2");
    return library.function<decltype(SQLGetInfo)>("SQLGetInfo");
  }();
  // The cast below reads raw bytes, so type name and size must both match a handle first.
  if (!connection_handle.isValid() || connection_handle.typeName() == nullptr ||
      (std::strcmp(connection_handle.typeName(), "SQLHANDLE") != 0 &&
       std::strcmp(connection_handle.typeName(), "void*") != 0) ||
      connection_handle.metaType().sizeOf() != sizeof(SQLHANDLE)) {
    return {};
  }
  const SQLHANDLE connection = *static_cast<const SQLHANDLE*>(connection_handle.constData());
  if (connection == nullptr) return {};
  return {info_text(get_info, connection, SQL_DBMS_NAME), info_text(get_info, connection, SQL_USER_NAME)};
}

}  // namespace host::db
