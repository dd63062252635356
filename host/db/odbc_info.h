#pragma once
// What an ODBC driver reports about the data source it connected to.
#include <QVariant>

#include <string>

namespace host::db {

struct OdbcInfo {
  std::string dbms_name;  // SQL_DBMS_NAME: "SQLite", "PostgreSQL", ...
  std::string user_name;  // SQL_USER_NAME: the login the source knows
};

// From the connection handle Qt's ODBC driver exposes; empty fields where
// the driver does not answer.
OdbcInfo odbc_info(const QVariant& connection_handle);

}  // namespace host::db
