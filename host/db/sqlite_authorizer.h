#pragma once
// The authorizer of every read-only SQLite connection, and of the private
// database an ODBC-over-SQLite text is first prepared on. SQLite calls it
// while it parses, for every table read and every function, with the names
// as SQLite itself read the text: whatever the text's spelling, a function
// runs only when this let it through.
#include <sqlite3.h>

#include <string>
#include <vector>

namespace host::db {

struct SqliteAuthorizer {
  // Beyond the functions known to act on their arguments alone.
  std::vector<std::string> allowed_functions;
  // The last function refused, for the message; cleared before a prepare.
  std::string refused_function;
};

// Reading only: SELECT, reading tables, recursive queries, and calls of
// the known and the allowed functions. Nothing else: no write, ATTACH,
// pragma (nor the pragma_...() tables), transaction or any other
// function. `authorizer` must outlive the connection's use.
void install_reading_authorizer(sqlite3* db, SqliteAuthorizer* authorizer);

}  // namespace host::db
