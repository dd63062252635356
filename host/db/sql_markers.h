#pragma once
// Scanning of :NAME parameter markers in statement text. A marker is a
// colon followed by a letter or underscore and then letters, digits or
// underscores. Literals, quoted names and comments hold no marker, nor does
// the :: cast operator (x::text); what counts as which is the dialect's
// reading (sql_tokens.h), the same the read-only check makes.
#include <string>
#include <string_view>
#include <vector>

#include "host/db/sql_dialect.h"

namespace host::db {

// Distinct marker names, without the colon, in order of first appearance.
// Names compare case-insensitively; the first spelling is kept.
std::vector<std::string> parameter_markers(std::string_view sql, SqlDialect dialect = SqlDialect::Standard);

// Rewrites each marker occurrence to "?" for engines that bind by position;
// `order` receives the marker name of each "?" in turn, so a name used
// twice is bound twice. Comments become a single space (an optimizer hint
// /*+ ... */ is kept), so an engine or a client library that scans the text
// itself never mistakes a colon or a question mark in a comment for a
// marker.
std::string to_positional(std::string_view sql, std::vector<std::string>& order,
                          SqlDialect dialect = SqlDialect::Standard);

// Rewrites each marker to $1, $2, ... by the name's place in
// parameter_markers (a name used twice is one parameter), for PostgreSQL's
// numbered parameters. Everything else is kept as it stands.
std::string to_numbered(std::string_view sql, SqlDialect dialect = SqlDialect::Postgresql);

}  // namespace host::db
