/*
 * Decides, while SQLite compiles a statement, what a reading connection may do. A refused
 * function's name is left in the shared SqliteAuthorizer, where the connection's prepare finds it
 * for its error.
 */
#include "host/db/sqlite_authorizer.h"

#include "host/db/known_functions.h"

namespace host::db {
namespace {

int authorize_reading(void* context, int action, const char*, const char* second, const char*, const char*) {
  auto& authorizer = *static_cast<SqliteAuthorizer*>(context);
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_FUNCTION:
      if (second != nullptr &&
          (is_known_function(SqlDialect::Sqlite, second) || is_listed(authorizer.allowed_functions, second))) {
        return SQLITE_OK;
      }
      // Empty for a null name; prepare then reports SQLite's own message.
      authorizer.refused_function = second != nullptr ? second : "";
      return SQLITE_DENY;
    default:
      return SQLITE_DENY;
  }
}

}  // namespace

void install_reading_authorizer(sqlite3* db, SqliteAuthorizer* authorizer) {
  sqlite3_set_authorizer(db, authorize_reading, authorizer);
}

}  // namespace host::db
