#include "host/db/read_only_check.h"

#include <algorithm>
#include <array>
#include <vector>

#include "host/db/driver.h"
#include "host/db/text_util.h"

namespace host::db {
namespace {

// Words that make a statement more than a query wherever they stand: data
// changes (PostgreSQL allows them inside a WITH), SELECT ... INTO (a new
// table), row locks (FOR UPDATE), and what SQLite and the servers run as
// statements of their own. Past the first word a separator ends the text,
// so every other kind of statement is refused already.
constexpr std::array kForbidden{"INSERT", "UPDATE", "DELETE",   "MERGE",  "UPSERT", "INTO",
                                "CREATE", "DROP",   "ALTER",    "TRUNCATE", "GRANT", "REVOKE",
                                "ATTACH", "DETACH", "VACUUM",   "PRAGMA", "CALL",   "EXECUTE",
                                "COPY"};

struct Dialect {
  bool brackets{false};         // [name], `name`  (SQLite)
  bool dollar_quotes{false};    // $tag$ ... $tag$, E'\'' (PostgreSQL)
  bool nested_comments{false};  // /* /* */ */ (PostgreSQL)
  bool q_quotes{false};         // q'{...}' (Firebird)
};

Dialect dialect_of(std::string_view engine) {
  if (engine == "sqlite") return {true, false, false, false};
  if (engine == "postgresql") return {false, true, true, false};
  if (engine == "firebird") return {false, false, false, true};
  return {};
}

bool word_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

struct Token {
  enum class Kind { Word, Semicolon, Other } kind;
  std::string_view text;
};

// Splits the text into the tokens that matter here: bare words, statement
// separators and the rest; literals, quoted names and comments are skipped.
// nullopt for a quote or comment left open.
std::optional<std::vector<Token>> tokenize(std::string_view sql, const Dialect& dialect) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  const std::size_t n = sql.size();
  // Past a quoted run closed by `close`, a doubled `close` standing for itself.
  auto skip_quoted = [&](std::size_t from, char close, bool backslash) -> bool {
    for (std::size_t j = from; j < n; ++j) {
      if (backslash && sql[j] == '\\') {
        ++j;
        continue;
      }
      if (sql[j] == close) {
        if (j + 1 < n && sql[j + 1] == close) {
          ++j;
          continue;
        }
        i = j + 1;
        return true;
      }
    }
    return false;
  };
  while (i < n) {
    const char c = sql[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v') {
      ++i;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      const auto end = sql.find('\n', i);
      i = end == std::string_view::npos ? n : end + 1;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      int depth = 1;
      std::size_t j = i + 2;
      while (j < n && depth > 0) {
        if (sql[j] == '*' && j + 1 < n && sql[j + 1] == '/') {
          --depth;
          j += 2;
        } else if (dialect.nested_comments && sql[j] == '/' && j + 1 < n && sql[j + 1] == '*') {
          ++depth;
          j += 2;
        } else {
          ++j;
        }
      }
      if (depth > 0) return std::nullopt;
      i = j;
    } else if (c == '\'') {
      if (!skip_quoted(i + 1, '\'', false)) return std::nullopt;
      tokens.push_back({Token::Kind::Other, "'"});
    } else if (c == '"') {
      if (!skip_quoted(i + 1, '"', false)) return std::nullopt;
      tokens.push_back({Token::Kind::Other, "\""});
    } else if (dialect.brackets && (c == '`' || c == '[')) {
      const char close = c == '[' ? ']' : '`';
      if (!skip_quoted(i + 1, close, false)) return std::nullopt;
      tokens.push_back({Token::Kind::Other, "\""});
    } else if (dialect.dollar_quotes && c == '$' &&
               (i == 0 || !word_char(sql[i - 1]))) {
      // $$...$$ or $tag$...$tag$; a $1 is a positional marker.
      std::size_t j = i + 1;
      while (j < n && word_char(sql[j]) && sql[j] != '$') ++j;
      const bool tag_ok = j < n && sql[j] == '$' && (j == i + 1 || !(sql[i + 1] >= '0' && sql[i + 1] <= '9'));
      if (!tag_ok) {
        ++i;
        tokens.push_back({Token::Kind::Other, "$"});
        continue;
      }
      const std::string_view tag = sql.substr(i, j - i + 1);
      const auto end = sql.find(tag, j + 1);
      if (end == std::string_view::npos) return std::nullopt;
      i = end + tag.size();
      tokens.push_back({Token::Kind::Other, "'"});
    } else if (c == ';') {
      tokens.push_back({Token::Kind::Semicolon, ";"});
      ++i;
    } else if (word_char(c)) {
      std::size_t j = i;
      while (j < n && word_char(sql[j])) ++j;
      const std::string_view word = sql.substr(i, j - i);
      // Prefixed literals: E'..' (backslash escapes), U&'..', X'..', q'{..}'.
      if (j < n && sql[j] == '\'') {
        if (dialect.q_quotes && (word == "q" || word == "Q") && j + 1 < n) {
          const char open = sql[j + 1];
          const char close = open == '(' ? ')' : open == '[' ? ']' : open == '{' ? '}' : open == '<' ? '>' : open;
          std::size_t k = j + 2;
          while (k + 1 < n && !(sql[k] == close && sql[k + 1] == '\'')) ++k;
          if (k + 1 >= n) return std::nullopt;
          i = k + 2;
          tokens.push_back({Token::Kind::Other, "'"});
          continue;
        }
        const bool backslash = dialect.dollar_quotes && (word == "E" || word == "e");
        if (!skip_quoted(j + 1, '\'', backslash)) return std::nullopt;
        tokens.push_back({Token::Kind::Other, "'"});
        continue;
      }
      if (j < n && sql[j] == '&' && (word == "U" || word == "u") && j + 1 < n && sql[j + 1] == '\'') {
        i = j + 1;
        continue;  // the literal itself follows
      }
      tokens.push_back({Token::Kind::Word, word});
      i = j;
    } else {
      tokens.push_back({Token::Kind::Other, sql.substr(i, 1)});
      ++i;
    }
  }
  return tokens;
}

}  // namespace

std::optional<Refusal> read_only_refusal(std::string_view sql, std::string_view engine) {
  const auto tokens = tokenize(sql, dialect_of(engine));
  if (!tokens) return Refusal{Refusal::Kind::Unclosed, {}};
  auto first = std::find_if(tokens->begin(), tokens->end(), [](const Token& t) { return t.text != "("; });
  if (first == tokens->end() || first->kind == Token::Kind::Semicolon) return Refusal{Refusal::Kind::Empty, {}};
  if (first->kind != Token::Kind::Word || (!iequals(first->text, "SELECT") && !iequals(first->text, "WITH"))) {
    return Refusal{Refusal::Kind::NotAQuery, to_upper_ascii(first->text)};
  }
  bool separated = false;
  for (const Token& token : *tokens) {
    if (token.kind == Token::Kind::Semicolon) {
      separated = true;
      continue;
    }
    if (separated) return Refusal{Refusal::Kind::Several, {}};
    if (token.kind != Token::Kind::Word) continue;
    for (const char* word : kForbidden) {
      if (iequals(token.text, word)) return Refusal{Refusal::Kind::Forbidden, to_upper_ascii(token.text)};
    }
  }
  return std::nullopt;
}

std::string describe(const Refusal& refusal) {
  switch (refusal.kind) {
    case Refusal::Kind::Unclosed: return "a quote or a comment is not closed";
    case Refusal::Kind::Empty: return "the statement text is empty";
    case Refusal::Kind::NotAQuery: return "it starts with " + refusal.word + ", not SELECT or WITH";
    case Refusal::Kind::Several: return "the text holds more than one statement";
    case Refusal::Kind::Forbidden: return "it holds " + refusal.word + ", which a query may not";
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

void require_read_only_query(std::string_view sql, std::string_view engine) {
  if (const auto refusal = read_only_refusal(sql, engine)) {
    throw DatabaseError(std::string(engine) + ": refused: only one read-only query (SELECT or WITH ... SELECT) may run; " +
                        describe(*refusal) + " (preparing: " + statement_excerpt(sql) + ")");
  }
}

}  // namespace host::db
