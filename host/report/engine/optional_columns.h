#pragma once
// Columns of a statement that a site's database may lack (see
// OptionalColumn): the run asks the database whether each is there and reads
// a typed null in place of the ones that are not, so a database from before
// the column keeps running every report.
#include <string>
#include <string_view>
#include <vector>

#include "host/db/sql_dialect.h"
#include "host/report/engine/report_definition.h"

namespace host::db {
class Connection;
}

namespace host::report {

// Whether `name` may stand as an unquoted table, column or alias name on
// every engine: a letter, then letters, digits or underscores.
bool plain_sql_name(std::string_view name);
// Whether `type` is a type the stand-in null may take: words with an
// optional "(n)" or "(n,m)", as CHAR(1), NUMERIC(6,1), DOUBLE PRECISION.
bool plain_sql_type(std::string_view type);

// Whether `sql` reads `column` as qualifier.COLUMN outside literals,
// comments and quoted names.
bool reads_column(std::string_view sql, const OptionalColumn& column, db::SqlDialect dialect);

// `sql` with every qualifier.COLUMN of `absent` read as CAST(NULL AS type);
// the rest of the text as it was.
std::string with_columns_absent(std::string_view sql, const std::vector<const OptionalColumn*>& absent,
                                db::SqlDialect dialect);

// Whether the database has `column`. The engine's answer that the column
// (or its table) is not there is no; any other fault (no right to read the
// table, a lost connection) passes on as db::DatabaseError: unsure is not
// absent.
bool database_has_column(db::Connection& connection, const OptionalColumn& column);

// The statement `query` runs on `connection`: its text for the engine,
// with the optional columns the database lacks read as nulls.
std::string statement_for(const QueryDefinition& query, db::Connection& connection);

}  // namespace host::report
