#pragma once
// The one check every statement passes before it reaches an engine: it must
// be a single read-only query, a SELECT or a WITH ... SELECT, that calls
// none of the functions that act outside the transaction, reach another
// connection or the server's files, or read the process's memory. The text
// is read as the engine reads it (sql_tokens.h: the same reading the marker
// conversion makes), so nothing hidden in a literal counts and nothing
// hidden behind a separator escapes. The drivers check the very text they
// hand to the engine, after the markers are converted.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/db/sql_dialect.h"

namespace host::db {

struct Refusal {
  enum class Kind { Unclosed, Empty, NotAQuery, Several, Forbidden, Procedure };
  Kind kind;
  std::string word;  // NotAQuery: the first word; Forbidden: the word found; Procedure: its name
};

struct QueryRules {
  SqlDialect dialect{SqlDialect::Strict};
  // Selectable procedures a query may call (FROM NAME(...)), by name in
  // any case; the site lists them (a procedure runs code the check can not
  // read). Empty: none.
  std::vector<std::string> allowed_procedures{};
  // Names the database knows as selectable procedures, which a query may
  // name in its FROM list without arguments (Firebird). With arguments a
  // name is one anyway.
  std::vector<std::string> known_procedures{};
};

// Why `sql` is not one read-only query under `rules`, or nothing when it is
// one. A Strict text must pass read in every dialect.
std::optional<Refusal> read_only_refusal(std::string_view sql, const QueryRules& rules);
// The same in the dialect of `engine` ("sqlite", "postgresql", "firebird";
// anything else Strict), with no procedure allowed.
std::optional<Refusal> read_only_refusal(std::string_view sql, std::string_view engine);
// The reason in this layer's words (English).
std::string describe(const Refusal& refusal);

// Throws DatabaseError naming the engine, the reason and the statement.
void require_read_only_query(std::string_view sql, std::string_view engine, const QueryRules& rules);
void require_read_only_query(std::string_view sql, std::string_view engine);

// The statement as messages show it: the first 200 characters on one line.
std::string statement_excerpt(std::string_view sql);

}  // namespace host::db
