#pragma once
// How an engine reads statement text: its quotes, comments and separators.
// One tokenizer serves every reader of the text (the marker conversion and
// the read-only check), so what was checked is what the engine runs.
#include <string_view>

namespace host::db {

enum class SqlDialect {
  Standard,    // '' literals, "" names, -- and /* */ comments
  Sqlite,      // plus [name] and `name`
  Postgresql,  // plus nested comments, E'' with backslashes, $tag$ quotes, U&
  Firebird,    // plus q'{...}' literals
  Strict,      // an engine not known: a text must be safe read in every dialect
};

// "sqlite", "postgresql", "firebird"; anything else (an ODBC source whose
// database is not known) is Strict.
SqlDialect dialect_of_engine(std::string_view engine);

// The dialect of the database an ODBC driver reports (SQL_DBMS_NAME).
SqlDialect dialect_of_dbms(std::string_view dbms_name);

}  // namespace host::db
