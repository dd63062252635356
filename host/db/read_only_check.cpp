#include "host/db/read_only_check.h"

#include <algorithm>
#include <array>
#include <span>
#include <vector>

#include "host/db/driver.h"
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
    "INSERT", "UPDATE", "DELETE", "MERGE",  "UPSERT", "INTO",    "CREATE", "DROP", "ALTER", "TRUNCATE",
    "GRANT",  "REVOKE", "ATTACH", "DETACH", "VACUUM", "PRAGMA", "CALL",   "EXECUTE", "COPY"};

// Functions, by engine, whose effect the rolled-back read-only transaction
// does not undo or bound: they load native code, write through another
// connection, take session locks, signal other sessions, touch large
// objects, the server's files or its replication, advance generators, set
// session-wide contexts, run SQL given as text (which this check never
// reads), or hand out memory addresses. A trailing * stands for any ending.
constexpr std::string_view kSqliteFunctions[] = {"load_extension", "fts3_tokenizer", "fts5", "readfile",
                                                 "writefile", "pragma_*"};
constexpr std::string_view kPostgresqlFunctions[] = {
    "dblink*",           "pg_advisory*",         "pg_try_advisory*",      "pg_terminate_backend",
    "pg_cancel_backend", "lo_*",                 "loread",                "lowrite",
    "pg_read_file",      "pg_read_binary_file",  "pg_ls_*",               "pg_stat_file",
    "pg_file_*",         "pg_logical_*",         "pg_replication_*",      "pg_create_*",
    "pg_drop_replication_slot", "pg_copy_*",     "pg_reload_conf",        "pg_rotate_logfile",
    "pg_switch_wal",     "pg_promote",           "pg_import_system_collations",
    "query_to_xml*",        "table_to_xml*",         "cursor_to_xml*",
    "schema_to_xml*",    "database_to_xml*",     "ts_stat",               "ts_rewrite"};
constexpr std::string_view kFirebirdFunctions[] = {"gen_id", "rdb$set_context"};

bool matches(std::string_view word, std::string_view pattern) {
  if (!pattern.empty() && pattern.back() == '*') {
    pattern.remove_suffix(1);
    return word.size() >= pattern.size() && iequals(word.substr(0, pattern.size()), pattern);
  }
  return iequals(word, pattern);
}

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
  static constexpr std::string_view words[] = {"WHERE",  "GROUP", "HAVING", "ORDER", "UNION",  "EXCEPT",
                                               "INTERSECT", "ROWS", "PLAN", "WINDOW", "FETCH", "OFFSET",
                                               "LIMIT", "SELECT"};
  if (token.kind != SqlToken::Kind::Word) return false;
  return std::any_of(std::begin(words), std::end(words), [&](std::string_view w) { return iequals(token.text, w); });
}

class Checker {
 public:
  Checker(const QueryRules& rules, SqlDialect reading) : rules_(rules), reading_(reading) {
    const bool strict = rules.dialect == SqlDialect::Strict;
    const auto add = [&](std::span<const std::string_view> list) { functions_.insert(functions_.end(), list.begin(), list.end()); };
    if (strict || reading == SqlDialect::Sqlite) add(kSqliteFunctions);
    if (strict || reading == SqlDialect::Postgresql) add(kPostgresqlFunctions);
    if (strict || reading == SqlDialect::Firebird) add(kFirebirdFunctions);
    procedures_checked_ = strict || reading == SqlDialect::Firebird;
    sequences_checked_ = strict || reading == SqlDialect::Firebird || reading == SqlDialect::Standard;
  }

  std::optional<Refusal> check(std::string_view sql) {
    const SqlTokens lexed = tokenize_sql(sql, reading_);
    if (lexed.unclosed) return Refusal{Refusal::Kind::Unclosed, {}};
    std::vector<const SqlToken*> tokens;
    for (const SqlToken& token : lexed.tokens) {
      if (significant(token)) tokens.push_back(&token);
    }
    auto first = std::find_if(tokens.begin(), tokens.end(), [](const SqlToken* t) { return !is_symbol(t, "("); });
    if (first == tokens.end() || (*first)->kind == SqlToken::Kind::Semicolon) return Refusal{Refusal::Kind::Empty, {}};
    if (!is_word(*first, "SELECT") && !is_word(*first, "WITH")) {
      return Refusal{Refusal::Kind::NotAQuery, to_upper_ascii((*first)->text)};
    }
    bool separated = false;
    std::vector<bool> in_from{false};
    for (std::size_t i = 0; i < tokens.size(); ++i) {
      const SqlToken& token = *tokens[i];
      const SqlToken* before = i > 0 ? tokens[i - 1] : nullptr;
      const SqlToken* after = i + 1 < tokens.size() ? tokens[i + 1] : nullptr;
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
        if (iequals(token.text, "FROM")) {
          in_from.back() = true;
          continue;
        }
        if (ends_from_list(token)) in_from.back() = false;
      }
      if (reading_ == SqlDialect::Postgresql && token.kind == SqlToken::Kind::QuotedName &&
          token.text.size() > 1 && token.text[1] == '&') {
        // Its escapes can spell any name, so no list could catch it.
        return Refusal{Refusal::Kind::Forbidden, "U&\"...\""};
      }
      if (token.kind != SqlToken::Kind::Word && token.kind != SqlToken::Kind::QuotedName) continue;
      const bool called = is_symbol(after, "(");
      const std::string_view name = name_of(token);
      if (called || is_symbol(before, ".")) {
        for (std::string_view function : functions_) {
          if (matches(name, function)) return Refusal{Refusal::Kind::Forbidden, to_upper_ascii(name)};
        }
      }
      if (procedures_checked_ && in_from.back() && (called || listed(rules_.known_procedures, name)) &&
          (is_word(before, "FROM") || is_word(before, "JOIN") || is_symbol(before, ",") || is_word(before, "LATERAL")) &&
          !listed(rules_.allowed_procedures, name)) {
        return Refusal{Refusal::Kind::Procedure, to_upper_ascii(name)};
      }
    }
    return std::nullopt;
  }

 private:
  const QueryRules& rules_;
  SqlDialect reading_;
  std::vector<std::string_view> functions_;
  bool procedures_checked_{false};
  bool sequences_checked_{false};

  static bool listed(const std::vector<std::string>& names, std::string_view name) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& listed) { return iequals(listed, name); });
  }
};

}  // namespace

std::optional<Refusal> read_only_refusal(std::string_view sql, const QueryRules& rules) {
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
  return read_only_refusal(sql, QueryRules{dialect_of_engine(engine), {}});
}

std::string describe(const Refusal& refusal) {
  switch (refusal.kind) {
    case Refusal::Kind::Unclosed: return "a quote or a comment is not closed";
    case Refusal::Kind::Empty: return "the statement text is empty";
    case Refusal::Kind::NotAQuery: return "it starts with " + refusal.word + ", not SELECT or WITH";
    case Refusal::Kind::Several: return "the text holds more than one statement";
    case Refusal::Kind::Forbidden: return "it holds " + refusal.word + ", which a query may not";
    case Refusal::Kind::Procedure:
      return "it calls the procedure " + refusal.word + ", which the setting allowed_procedures does not list";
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
    throw DatabaseError(std::string(engine) + ": refused: only one read-only query (SELECT or WITH ... SELECT) may run; " +
                        describe(*refusal) + " (preparing: " + statement_excerpt(sql) + ")");
  }
}

void require_read_only_query(std::string_view sql, std::string_view engine) {
  require_read_only_query(sql, engine, QueryRules{dialect_of_engine(engine), {}});
}

}  // namespace host::db
