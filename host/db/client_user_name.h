#pragma once
// The user name a connection's client library reports, for the engines
// where no query tells it the same way on every server (ODBC).
#include <string>

class QSqlDatabase;

namespace host::db {

// ODBC's SQL_USER_NAME of the open connection: the login the source
// authenticated, empty when the source has no logins (a file). Throws
// DatabaseError when the driver can not say.
std::string odbc_user_name(const QSqlDatabase& database);

}  // namespace host::db
