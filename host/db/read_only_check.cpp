#include "host/db/read_only_check.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/ascii_text.h"
#include "host/db/driver.h"
#include "host/db/known_functions.h"
#include "host/db/postgresql_grammar.h"
#include "host/db/sql_ambiguity.h"
#include "host/db/sql_tokens.h"
#include "host/db/text_util.h"

namespace host::db {
namespace {

// Words that make a statement more than a query wherever they stand: data
// changes (PostgreSQL allows them inside a WITH), SELECT ... INTO (a new
// table), row locks (FOR UPDATE), and what SQLite and the servers run as
// statements of their own (EXECUTE BLOCK, EXECUTE STATEMENT among them).
// Past the first word a separator ends the text, so every other kind of
// statement is refused already.
constexpr std::array<std::string_view, 19> kForbidden{
    "INSERT", "UPDATE", "DELETE", "MERGE",  "UPSERT", "INTO",   "CREATE", "DROP",    "ALTER", "TRUNCATE",
    "GRANT",  "REVOKE", "ATTACH", "DETACH", "VACUUM", "PRAGMA", "CALL",   "EXECUTE", "COPY"};

bool significant(const SqlToken& token) {
  return token.kind != SqlToken::Kind::Space && token.kind != SqlToken::Kind::Comment &&
         token.kind != SqlToken::Kind::Hint;
}

bool is_word(const SqlToken* token, std::string_view word) {
  return token != nullptr && token->kind == SqlToken::Kind::Word && iequals(token->text, word);
}
bool is_symbol(const SqlToken* token, std::string_view symbol) {
  return token != nullptr && token->kind == SqlToken::Kind::Symbol && token->text == symbol;
}

// What a name reads as, quoted or not.
std::string_view name_of(const SqlToken& token) {
  return token.kind == SqlToken::Kind::QuotedName ? quoted_name_inside(token) : token.text;
}

// Words that end a FROM list at its own depth.
bool ends_from_list(const SqlToken& token) {
  static constexpr std::string_view words[] = {"WHERE", "GROUP", "HAVING", "ORDER", "UNION",  "EXCEPT", "INTERSECT",
                                               "ROWS",  "PLAN",  "WINDOW", "FETCH", "OFFSET", "LIMIT",  "SELECT"};
  if (token.kind != SqlToken::Kind::Word) return false;
  return std::any_of(std::begin(words), std::end(words), [&](std::string_view w) { return iequals(token.text, w); });
}

// Words that take a parenthesis without being a call: clauses, operators,
// subqueries, casts' types. Any other name before a "(" is a call.
bool takes_parenthesis(std::string_view word) {
  // clang-format off
  static constexpr std::string_view words[] = {
      "ALL", "AND", "ANY", "ARRAY", "AS", "BETWEEN", "BINARY", "BY", "CASE", "CAST", "CHAR", "CHARACTER", "CONTAINING",
      "CURRENT_TIME", "CURRENT_TIMESTAMP", "DEC", "DECIMAL", "DISTINCT", "ELSE", "ESCAPE", "EXCEPT", "EXISTS", "FETCH",
      "FILTER", "FIRST", "FLOAT", "FROM", "GROUP", "HAVING", "ILIKE", "IN", "INDEX", "INTERSECT", "INTERVAL", "IS",
      "JOIN", "LATERAL", "LIKE", "LIMIT", "LOCALTIME", "LOCALTIMESTAMP", "NATIONAL", "NCHAR", "NOT", "NUMERIC",
      "NVARCHAR", "OFFSET", "ON", "OR", "OVER", "PARTITION", "PLAN", "ROW", "ROWS", "SELECT", "SIMILAR", "SINGULAR",
      "SKIP", "SOME", "SORT", "STARTING", "THEN", "TIME", "TIMESTAMP", "TO", "UNION", "USING", "VALUES", "VARBINARY",
      "VARCHAR", "VARYING", "WHEN", "WHERE", "WITH", "WITHIN",
  };
  // clang-format on
  return std::any_of(std::begin(words), std::end(words), [&](std::string_view w) { return iequals(word, w); });
}

// How the engine folds an unquoted name, for its list of known functions.
std::string folded(std::string_view name, SqlDialect reading) {
  return reading == SqlDialect::Postgresql ? base::to_lower_ascii(name) : std::string(name);
}

class Checker {
 public:
  Checker(const QueryRules& rules, SqlDialect reading) : rules_(rules), reading_(reading) {
    const bool strict = rules.dialect == SqlDialect::Strict;
    procedures_checked_ = strict || reading == SqlDialect::Firebird;
    sequences_checked_ = strict || reading == SqlDialect::Firebird || reading == SqlDialect::Standard;
  }

  std::optional<Refusal> check(std::string_view sql) {
    if (rules_.fail_closed) {
      if (auto found = ambiguity(sql, reading_, rules_.positional_markers, rules_.dialect == SqlDialect::Strict)) {
        return Refusal{Refusal::Kind::Ambiguous, *found};
      }
    }
    const SqlTokens lexed = tokenize_sql(sql, reading_);
    if (lexed.unclosed) return Refusal{Refusal::Kind::Unclosed, {}};
    for (std::size_t i = 0; i + 1 < lexed.tokens.size(); ++i) {
      // SQLite reads :NAME(...) up to the next ")" or blank as one
      // parameter, whatever lies between.
      if (lexed.tokens[i].kind == SqlToken::Kind::Marker && is_symbol(&lexed.tokens[i + 1], "(")) {
        return Refusal{Refusal::Kind::Ambiguous, "a marker followed by \"(\""};
      }
    }
    for (const SqlToken& token : lexed.tokens) {
      if (significant(token)) tokens_.push_back(&token);
    }
    auto first = std::find_if(tokens_.begin(), tokens_.end(), [](const SqlToken* t) { return !is_symbol(t, "("); });
    if (first == tokens_.end() || (*first)->kind == SqlToken::Kind::Semicolon) return Refusal{Refusal::Kind::Empty, {}};
    if (!is_word(*first, "SELECT") && !is_word(*first, "WITH")) {
      return Refusal{Refusal::Kind::NotAQuery, to_upper_ascii((*first)->text)};
    }
    bool separated = false;
    std::vector<bool> in_from{false};
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
      const SqlToken& token = *tokens_[i];
      const SqlToken* after = at(i + 1);
      if (token.kind == SqlToken::Kind::Semicolon) {
        separated = true;
        continue;
      }
      if (separated) return Refusal{Refusal::Kind::Several, {}};
      if (is_symbol(&token, "(")) {
        in_from.push_back(false);
        continue;
      }
      if (is_symbol(&token, ")")) {
        if (in_from.size() > 1) in_from.pop_back();
        continue;
      }
      if (token.kind == SqlToken::Kind::Word) {
        for (std::string_view word : kForbidden) {
          if (iequals(token.text, word)) return Refusal{Refusal::Kind::Forbidden, to_upper_ascii(token.text)};
        }
        if (sequences_checked_ && iequals(token.text, "NEXT") && is_word(after, "VALUE")) {
          return Refusal{Refusal::Kind::Forbidden, "NEXT VALUE FOR"};
        }
        // A row lock (Firebird), which holds other writers off for the run.
        if (iequals(token.text, "WITH") && is_word(after, "LOCK"))
          return Refusal{Refusal::Kind::Forbidden, "WITH LOCK"};
        if (iequals(token.text, "FROM")) {
          in_from.back() = true;
          continue;
        }
        if (ends_from_list(token)) in_from.back() = false;
      }
      if (reading_ == SqlDialect::Postgresql && token.kind == SqlToken::Kind::QuotedName && token.text.size() > 1 &&
          token.text[1] == '&') {
        // Its escapes can spell any name, so no list could read it.
        return Refusal{Refusal::Kind::Forbidden, "U&\"...\""};
      }
      if (token.kind != SqlToken::Kind::Word && token.kind != SqlToken::Kind::QuotedName) continue;
      const std::string_view name = name_of(token);
      if (procedures_checked_) {
        if (auto refusal = named_procedure(i, name)) return refusal;
      }
      // A keyword the database also declares as a function is one.
      if (!is_symbol(after, "(") || (is_call_free(i, in_from.back()) && !is_listed(rules_.database_functions, name))) {
        continue;
      }
      if (auto refusal = call(i, name, in_from.back())) return refusal;
    }
    return std::nullopt;
  }

 private:
  const QueryRules& rules_;
  SqlDialect reading_;
  std::vector<const SqlToken*> tokens_;
  bool procedures_checked_{false};
  bool sequences_checked_{false};

  const SqlToken* at(std::size_t i) const { return i < tokens_.size() ? tokens_[i] : nullptr; }

  // "A.B" when the token at `i` is the B of one, else its own name.
  std::string qualified(std::size_t i, std::string_view name) const {
    if (i >= 2 && is_symbol(at(i - 1), ".") && at(i - 2)->kind != SqlToken::Kind::Symbol) {
      return std::string(name_of(*at(i - 2))) + "." + std::string(name);
    }
    return std::string(name);
  }

  bool procedure_allowed(std::string_view name) const { return is_listed(rules_.allowed_procedures, name); }

  // A name the database holds as a procedure or a package runs code, in
  // whatever place the text puts it (a join in parentheses, a package's
  // member): refused wherever it stands unless the site lists it.
  std::optional<Refusal> named_procedure(std::size_t i, std::string_view name) const {
    const bool procedure = is_listed(rules_.known_procedures, name);
    const bool package = is_listed(rules_.known_packages, name);
    if (!procedure && !package) return std::nullopt;
    if (procedure_allowed(name)) return std::nullopt;
    const SqlToken* member = at(i + 2);
    if (package && is_symbol(at(i + 1), ".") && member != nullptr &&
        procedure_allowed(std::string(name) + "." + std::string(name_of(*member)))) {
      return std::nullopt;
    }
    return Refusal{Refusal::Kind::Procedure, to_upper_ascii(name)};
  }

  // A name before "(" that calls nothing: a keyword, a column list of a
  // common table expression (NAME (A, B) AS (...)) or of a derived table's
  // alias in a FROM list (AS T (A, B)).
  bool is_call_free(std::size_t i, bool in_from) const {
    const SqlToken& token = *tokens_[i];
    if (token.kind == SqlToken::Kind::Word && takes_parenthesis(token.text)) return true;
    if (in_from && is_word(at(i - 1), "AS")) return true;
    int depth = 0;
    for (std::size_t j = i + 1; j < tokens_.size(); ++j) {
      if (is_symbol(tokens_[j], "(")) ++depth;
      if (is_symbol(tokens_[j], ")") && --depth == 0) return is_word(at(j + 1), "AS") && is_symbol(at(j + 2), "(");
    }
    return false;
  }

  std::optional<Refusal> call(std::size_t i, std::string_view name, bool in_from) const {
    const SqlToken& token = *tokens_[i];
    const std::string full = qualified(i, name);
    const bool bare = full == name;
    // A quoted name is the database's own function, never a built-in one.
    if (bare && token.kind == SqlToken::Kind::Word && is_known_function(reading_, folded(name, reading_)) &&
        !is_listed(rules_.database_functions, name)) {
      return std::nullopt;
    }
    if (is_listed(rules_.allowed_functions, full) || procedure_allowed(full)) return std::nullopt;
    const SqlToken* before = at(i - 1);
    const bool from_item = in_from && (is_word(before, "FROM") || is_word(before, "JOIN") || is_symbol(before, ",") ||
                                       is_word(before, "LATERAL") || is_symbol(before, "."));
    // Elsewhere a call in a FROM list is a table-valued function.
    if (from_item && procedures_checked_) return Refusal{Refusal::Kind::Procedure, to_upper_ascii(full)};
    return Refusal{Refusal::Kind::Function, to_upper_ascii(full)};
  }
};

}  // namespace

std::optional<Refusal> read_only_refusal(std::string_view sql, const QueryRules& rules) {
  // The server's grammar where the text goes to the server as it stands
  // (ODBC's driver rewrites it, and its markers are not the server's).
  if (rules.dialect == SqlDialect::Postgresql && !rules.fail_closed && !rules.tokens_only) {
    return postgresql_refusal(sql, rules);
  }
  if (rules.dialect != SqlDialect::Strict) return Checker(rules, rules.dialect).check(sql);
  // Not knowing how the engine reads the text, accept it only when every
  // reading finds one read-only query.
  for (const SqlDialect reading :
       {SqlDialect::Standard, SqlDialect::Sqlite, SqlDialect::Postgresql, SqlDialect::Firebird}) {
    if (auto refusal = Checker(rules, reading).check(sql)) return refusal;
  }
  return std::nullopt;
}

std::optional<Refusal> read_only_refusal(std::string_view sql, std::string_view engine) {
  return read_only_refusal(sql, rules_for(engine));
}

QueryRules rules_for(std::string_view engine, std::vector<std::string> allowed_procedures,
                     std::vector<std::string> allowed_functions) {
  QueryRules rules;
  rules.dialect = dialect_of_engine(engine);
  rules.allowed_procedures = std::move(allowed_procedures);
  rules.allowed_functions = std::move(allowed_functions);
  rules.fail_closed = engine == "firebird" || engine == "odbc";
  return rules;
}

std::string describe(const Refusal& refusal) {
  switch (refusal.kind) {
    case Refusal::Kind::Unclosed:
      return "a quote or a comment is not closed";
    case Refusal::Kind::Empty:
      return "the statement text is empty";
    case Refusal::Kind::NotAQuery:
      return "it starts with " + refusal.word + ", not SELECT or WITH";
    case Refusal::Kind::Several:
      return "the text holds more than one statement";
    case Refusal::Kind::Forbidden:
      return "it holds " + refusal.word + ", which a query may not";
    case Refusal::Kind::Procedure:
      return "it calls the procedure " + refusal.word + ", which the setting allowed_procedures does not list";
    case Refusal::Kind::Function:
      return "it calls the function " + refusal.word +
             ", which is not known to act on its arguments alone and the setting allowed_functions does not list";
    case Refusal::Kind::Unreadable:
      return "the engine's own grammar does not read it: " + refusal.word;
    case Refusal::Kind::Ambiguous:
      return "it holds " + refusal.word + ", which engines and drivers read in more than one way";
  }
  return {};
}

std::string statement_excerpt(std::string_view sql) {
  constexpr std::size_t limit = 200;
  std::string text(sql.substr(0, limit));
  for (char& c : text) {
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  }
  if (sql.size() > limit) text += "...";
  return text;
}

void require_read_only_query(std::string_view sql, std::string_view engine, const QueryRules& rules) {
  if (const auto refusal = read_only_refusal(sql, rules)) {
    throw DatabaseError(std::string(engine) +
                        ": refused: only one read-only query (SELECT or WITH ... SELECT) may run; " +
                        describe(*refusal) + " (preparing: " + statement_excerpt(sql) + ")");
  }
}

void require_read_only_query(std::string_view sql, std::string_view engine) {
  require_read_only_query(sql, engine, rules_for(engine));
}

}  // namespace host::db
