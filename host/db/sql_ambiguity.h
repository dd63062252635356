#pragma once
// What a tokenizer that is not the engine's can not be sure of. Dialects
// and client libraries differ on these, and ours does not model them all:
// `$`, `@` and `#` starting a word or standing alone (parameters of several
// kinds, dollar quotes, a comment to the line's end), a `?` (a positional
// parameter the ODBC driver binds), a backslash (an escape in some
// dialects' strings), quotes of another dialect (backticks, brackets),
// ODBC's `{...}` escapes, a carriage return not followed by a line feed
// (the end of a `--` comment for some engines, not for others) and every
// other control character. Where such a text goes to an engine whose own
// grammar does not read it first, it is refused.
#include <optional>
#include <string>
#include <string_view>

#include "host/db/sql_dialect.h"

namespace host::db {

// What was found, as a message names it; nothing when the text holds none.
// `positional_markers`: the text's `?` are the markers this layer put
// there. With `strict` a backslash counts inside strings too (the text may
// reach a dialect whose strings take backslash escapes).
std::optional<std::string> ambiguity(std::string_view sql, SqlDialect reading, bool positional_markers, bool strict);

}  // namespace host::db
