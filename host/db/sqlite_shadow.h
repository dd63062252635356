#pragma once
// A private, empty, in-memory SQLite database with the tables and views of
// a database read through ODBC's SQLite driver, where no authorizer can be
// set. Each text is prepared here first, under the same authorizer as an
// embedded connection: SQLite reads it as the driver's SQLite will, and a
// text that does not prepare here (a function not allowed, a table not in
// the schema, a second statement) does not reach the driver.
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/db/read_only_check.h"
#include "host/db/sqlite_authorizer.h"

namespace host::db {

class SqliteShadow {
 public:
  // `schema`: the CREATE TABLE and CREATE VIEW statements of the database
  // (its sqlite_master), tables first. One that does not run here (a
  // virtual table's module) is left out, so a query reading it is refused.
  SqliteShadow(const std::vector<std::string>& schema, std::vector<std::string> allowed_functions);
  SqliteShadow(const SqliteShadow&) = delete;
  SqliteShadow& operator=(const SqliteShadow&) = delete;

  // Why `sql` may not run, or nothing.
  std::optional<Refusal> refusal(std::string_view sql);

 private:
  struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
  };
  SqliteAuthorizer authorizer_;
  std::unique_ptr<sqlite3, Closer> db_;
};

}  // namespace host::db
