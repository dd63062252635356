#pragma once
// Statement text split into tokens the way one engine's lexer splits it.
// Tokens cover the text without gaps, so the text can be rebuilt from them.
#include <string_view>
#include <vector>

#include "host/db/sql_dialect.h"

namespace host::db {

struct SqlToken {
  enum class Kind {
    Space,
    Comment,     // -- to the line's end (the newline not included), /* */
    Hint,        // /*+ ... */, an optimizer hint some engines read
    Literal,     // a string, with its prefix (E'', U&'', q'{}', X'')
    QuotedName,  // "name", [name], `name`, U&"name"
    Word,        // keyword, name or number
    Marker,      // :NAME, colon included
    Semicolon,
    Symbol,  // anything else, one character, or :: as one
  };
  Kind kind;
  std::string_view text;
};

struct SqlTokens {
  std::vector<SqlToken> tokens;
  // A quote or comment runs to the end of the text unclosed; its token
  // holds the rest of the text.
  bool unclosed{false};
};

// For the Strict dialect this reads as Standard; the check reads a Strict
// text in every dialect in turn.
SqlTokens tokenize_sql(std::string_view sql, SqlDialect dialect);

// The text of a quoted name without its quotes (doubled quotes kept).
std::string_view quoted_name_inside(const SqlToken& token);

}  // namespace host::db
