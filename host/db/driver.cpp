/*
 * Chooses the function that opens a connection by the engine name, compared exactly, case
 * included. Firebird and odbc share one opener, which receives the whole settings and with them
 * the name.
 */
#include "host/db/driver.h"

#include "host/db/postgresql_driver.h"
#include "host/db/qt_sql_driver.h"
#include "host/db/sqlite_driver.h"

namespace host::db {

std::unique_ptr<Connection> open_connection(const ConnectionSettings& settings) {
  if (settings.engine == "sqlite") return open_sqlite(settings);
  if (settings.engine == "postgresql") return open_postgresql(settings);
  if (settings.engine == "firebird" || settings.engine == "odbc") {
    return open_qt_sql(settings);
  }
  // An empty engine name ends here too, as there is no default.
  throw DatabaseError("Unknown database engine \"" + settings.engine +
                      "\"; known engines: sqlite, postgresql, firebird, odbc");
}

}  // namespace host::db
