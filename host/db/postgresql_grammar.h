#pragma once
// A statement for PostgreSQL read by the server's own grammar (libpg_query,
// PostgreSQL 15's parser): comments, quotes and separators end where the
// server ends them, and every call is a node of the parse tree, however it
// was spelled. Only one SELECT passes, without INTO or a locking clause and
// without a data-changing WITH, made of the nodes a query of ours is made
// of, calling only functions and casting only to types known to act on
// their arguments alone (or that the site lists), with no schema-named
// operator and no COLLATE.
#include <optional>
#include <string_view>

#include "host/db/read_only_check.h"

namespace host::db {

std::optional<Refusal> postgresql_refusal(std::string_view sql, const QueryRules& rules);

}  // namespace host::db
