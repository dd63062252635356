#pragma once
// The one check every statement passes before it reaches an engine: it must
// be a single read-only query, a SELECT or a WITH ... SELECT. The text is
// read as the engine reads it (quotes, comments, dollar quoting, the
// statement separator), so nothing hidden in a literal counts and nothing
// hidden behind a separator escapes.
#include <optional>
#include <string>
#include <string_view>

namespace host::db {

struct Refusal {
  enum class Kind { Unclosed, Empty, NotAQuery, Several, Forbidden };
  Kind kind;
  std::string word;  // NotAQuery: the first word; Forbidden: the word found
};

// Why `sql` is not one read-only query in the dialect of `engine` ("sqlite",
// "postgresql", "firebird", "odbc"; anything else reads as plain SQL), or
// nothing when it is one.
std::optional<Refusal> read_only_refusal(std::string_view sql, std::string_view engine);
// The reason in this layer's words (English).
std::string describe(const Refusal& refusal);

// Throws DatabaseError naming the engine, the reason and the statement.
void require_read_only_query(std::string_view sql, std::string_view engine);

// The statement as messages show it: the first 200 characters on one line.
std::string statement_excerpt(std::string_view sql);

}  // namespace host::db
