#pragma once
// The one check every statement passes before it reaches an engine: it must
// be a single read-only query, a SELECT or a WITH ... SELECT, that calls
// only functions known to act on their arguments alone (known_functions.h)
// or listed by the site. PostgreSQL's text is read by the server's own
// grammar (postgresql_grammar.h); SQLite's functions are decided by the
// engine's authorizer as it parses (sqlite_authorizer.h). Elsewhere the
// text is read as the engine reads it (sql_tokens.h: the same reading the
// marker conversion makes), and where that reading could differ from the
// engine's (fail_closed) the text is refused. The drivers check the very
// text they hand to the engine, after the markers are converted.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/db/sql_dialect.h"

namespace host::db {

struct Refusal {
  enum class Kind { Unclosed, Empty, NotAQuery, Several, Forbidden, Procedure, Function, Unreadable, Ambiguous };
  Kind kind;
  // NotAQuery: the first word; Forbidden: the word or clause found;
  // Procedure, Function: the name; Unreadable: the parser's reason;
  // Ambiguous: what was found, as a message shows it.
  std::string word;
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
  // Functions beyond the engine's known ones a query may call, by name in
  // any case; the site lists them.
  std::vector<std::string> allowed_functions{};
  // Names the database knows as packages (Firebird): any mention of one is
  // a call of code the check can not read.
  std::vector<std::string> known_packages{};
  // Names the database defines as functions (Firebird's UDFs and PSQL
  // functions): where one has a built-in function's name, which of the two
  // a call reaches is the server's choice, so it counts as the database's.
  std::vector<std::string> database_functions{};
  // Refuse what the tokenizer does not model and some engine or client
  // library reads otherwise: the text goes to an engine whose grammar is
  // not ours (Firebird, ODBC).
  bool fail_closed{false};
  // The text's "?" are the markers this layer converted (Qt's drivers).
  bool positional_markers{false};
  // Read with the tokenizer alone, also where the engine's own grammar is
  // at hand: a definition checked as it loads, for whichever engine it may
  // run on; the run itself is read by the engine's grammar.
  bool tokens_only{false};
};

// Why `sql` is not one read-only query under `rules`, or nothing when it is
// one. A Strict text must pass read in every dialect.
std::optional<Refusal> read_only_refusal(std::string_view sql, const QueryRules& rules);
// The same in the dialect of `engine` ("sqlite", "postgresql", "firebird";
// anything else Strict), with no procedure or extra function allowed, and
// failing closed for "firebird" and "odbc".
std::optional<Refusal> read_only_refusal(std::string_view sql, std::string_view engine);
// The reason in this layer's words (English).
std::string describe(const Refusal& refusal);

// Throws DatabaseError naming the engine, the reason and the statement.
void require_read_only_query(std::string_view sql, std::string_view engine, const QueryRules& rules);
void require_read_only_query(std::string_view sql, std::string_view engine);

// The rules of `engine` with the site's lists.
QueryRules rules_for(std::string_view engine, std::vector<std::string> allowed_procedures = {},
                     std::vector<std::string> allowed_functions = {});

// The statement as messages show it: the first 200 characters on one line.
std::string statement_excerpt(std::string_view sql);

}  // namespace host::db
