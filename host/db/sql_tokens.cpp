/*
 * Picks the dialect for an engine and splits statement text into tokens by that dialect's rules.
 * tokenize_sql runs a Lexer, whose loop looks at the character at at_ and leaves the longer forms
 * to helpers; they end in emit, which stores the token and moves at_ past it. Every branch takes
 * at least one character, so the loop ends and the tokens join back into the text. Tokens are
 * views into the caller's text, which must outlive them.
 */
#include "host/db/sql_tokens.h"

#include <string>

#include "base/ascii_text.h"

namespace host::db {

// Exact and case-sensitive: "SQLite" gives Strict.
SqlDialect dialect_of_engine(std::string_view engine) {
  if (engine == "sqlite") return SqlDialect::Sqlite;
  if (engine == "postgresql") return SqlDialect::Postgresql;
  if (engine == "firebird") return SqlDialect::Firebird;
  return SqlDialect::Strict;
}

SqlDialect dialect_of_dbms(std::string_view dbms_name) {
  // Matched as a lower-cased substring, so "InterBase Server" gives Firebird.
  const std::string name = base::to_lower_ascii(dbms_name);
  const auto holds = [&](std::string_view what) { return name.find(what) != std::string::npos; };
  if (holds("sqlite")) return SqlDialect::Sqlite;
  if (holds("postgres")) return SqlDialect::Postgresql;
  if (holds("firebird") || holds("interbase")) return SqlDialect::Firebird;
  return SqlDialect::Strict;
}

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word_char(char c) {
  // Bytes from 0x80 up count, so a UTF-8 name stays one word. The cast is needed where char is
  // signed: such bytes would compare as negative.
  return is_name_start(c) || is_digit(c) || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}
bool is_one_of(std::string_view word, std::string_view a, std::string_view b) { return word == a || word == b; }

class Lexer {
 public:
  Lexer(std::string_view sql, SqlDialect dialect) : sql_(sql), dialect_(dialect) {}

  SqlTokens run() {
    while (at_ < sql_.size()) next();
    // Moves the result out, so a Lexer serves for one run.
    return std::move(out_);
  }

 private:
  std::string_view sql_;
  SqlDialect dialect_;
  std::size_t at_{0};
  SqlTokens out_;

  bool postgresql() const { return dialect_ == SqlDialect::Postgresql; }
  // Past the end this gives '\0', which matches no test in next(), so callers look ahead without a
  // bounds check.
  char peek(std::size_t ahead = 0) const { return at_ + ahead < sql_.size() ? sql_[at_ + ahead] : '\0'; }

  void emit(SqlToken::Kind kind, std::size_t end) {
    out_.tokens.push_back({kind, sql_.substr(at_, end - at_)});
    at_ = end;
  }
  void emit_unclosed(SqlToken::Kind kind) {
    out_.unclosed = true;
    emit(kind, sql_.size());
  }

  // Past the closing `close` of a run that starts at `from`; a doubled
  // `close` stands for itself, and with `backslash` a backslash escapes the
  // next character. npos when the text ends first.
  std::size_t quoted_end(std::size_t from, char close, bool backslash) const {
    // For 'it''s' with from = 1, the quotes at 3 and 4 are skipped as a pair and the one at 6
    // closes, giving 7.
    for (std::size_t j = from; j < sql_.size(); ++j) {
      if (backslash && sql_[j] == '\\') {
        ++j;
      } else if (sql_[j] == close) {
        if (j + 1 < sql_.size() && sql_[j + 1] == close) {
          ++j;
        } else {
          return j + 1;
        }
      }
    }
    return std::string_view::npos;
  }

  void quoted(SqlToken::Kind kind, std::size_t from, char close, bool backslash) {
    const std::size_t end = quoted_end(from, close, backslash);
    if (end == std::string_view::npos) {
      emit_unclosed(kind);
    } else {
      emit(kind, end);
    }
  }

  void block_comment() {
    const bool hint = peek(2) == '+';
    int depth = 1;
    std::size_t j = at_ + 2;
    while (j < sql_.size() && depth > 0) {
      if (sql_[j] == '*' && j + 1 < sql_.size() && sql_[j + 1] == '/') {
        --depth;
        j += 2;
      } else if (postgresql() && sql_[j] == '/' && j + 1 < sql_.size() && sql_[j + 1] == '*') {
        ++depth;
        j += 2;
      } else {
        ++j;
      }
    }
    // An unclosed hint becomes a Comment, not a Hint.
    if (depth > 0) {
      emit_unclosed(SqlToken::Kind::Comment);
    } else {
      emit(hint ? SqlToken::Kind::Hint : SqlToken::Kind::Comment, j);
    }
  }

  // $$...$$ or $tag$...$tag$; a $ followed by digits is a positional
  // parameter, and any other $ a symbol.
  void dollar() {
    std::size_t j = at_ + 1;
    // With a digit next, j stays on it and the branch below takes $1 as one Symbol.
    if (!is_digit(peek(1))) {
      while (j < sql_.size() && is_word_char(sql_[j]) && sql_[j] != '$') ++j;
    }
    if (j >= sql_.size() || sql_[j] != '$') {
      std::size_t end = at_ + 1;
      while (end < sql_.size() && is_digit(sql_[end])) ++end;
      emit(SqlToken::Kind::Symbol, end);
      return;
    }
    // The tag keeps both its dollars, so $a$ x $b$ y $a$ closes at the second $a$; quotes and
    // backslashes in between mean nothing.
    const std::string_view tag = sql_.substr(at_, j - at_ + 1);
    const std::size_t close = sql_.find(tag, j + 1);
    if (close == std::string_view::npos) {
      emit_unclosed(SqlToken::Kind::Literal);
    } else {
      emit(SqlToken::Kind::Literal, close + tag.size());
    }
  }

  // q'{...}': the character after the quote opens, its pair (or itself)
  // before a quote closes.
  void q_quote(std::size_t quote) {
    if (quote + 1 >= sql_.size()) return emit_unclosed(SqlToken::Kind::Literal);
    const char open = sql_[quote + 1];
    const char close = open == '(' ? ')' : open == '[' ? ']' : open == '{' ? '}' : open == '<' ? '>' : open;
    // Starts after the opening character, which may be its own closer, as in q'!a!'. In q'{it's}'
    // the inner quote does not close, since no } stands before it.
    for (std::size_t k = quote + 2; k + 1 < sql_.size(); ++k) {
      if (sql_[k] == close && sql_[k + 1] == '\'') return emit(SqlToken::Kind::Literal, k + 2);
    }
    emit_unclosed(SqlToken::Kind::Literal);
  }

  void word() {
    std::size_t j = at_;
    while (j < sql_.size() && is_word_char(sql_[j])) ++j;
    const std::string_view text = sql_.substr(at_, j - at_);
    const char after = j < sql_.size() ? sql_[j] : '\0';
    // A prefix counts only as the whole word with the quote right after it: in ax'1' the word is
    // ax and the literal starts at the quote.
    if (after == '\'') {
      if (dialect_ == SqlDialect::Firebird && is_one_of(text, "q", "Q")) return q_quote(j);
      // Only here does a backslash escape: E'a\'b' is one literal.
      if (postgresql() && is_one_of(text, "e", "E")) return quoted(SqlToken::Kind::Literal, j + 1, '\'', true);
      if (is_one_of(text, "x", "X") || is_one_of(text, "n", "N") || (postgresql() && is_one_of(text, "b", "B"))) {
        return quoted(SqlToken::Kind::Literal, j + 1, '\'', false);
      }
    }
    // & is no word character, so the word ends at U and the two characters after it decide;
    // otherwise U stays a plain word.
    if (postgresql() && is_one_of(text, "u", "U") && after == '&' && j + 1 < sql_.size()) {
      if (sql_[j + 1] == '\'') return quoted(SqlToken::Kind::Literal, j + 2, '\'', false);
      if (sql_[j + 1] == '"') return quoted(SqlToken::Kind::QuotedName, j + 2, '"', false);
    }
    emit(SqlToken::Kind::Word, j);
  }

  void next() {
    const char c = sql_[at_];
    if (is_space(c)) {
      std::size_t j = at_;
      while (j < sql_.size() && is_space(sql_[j])) ++j;
      emit(SqlToken::Kind::Space, j);
    } else if (c == '-' && peek(1) == '-') {
      const std::size_t end = sql_.find('\n', at_);
      // The end of the text closes a line comment too, so unclosed is not set.
      emit(SqlToken::Kind::Comment, end == std::string_view::npos ? sql_.size() : end);
    } else if (c == '/' && peek(1) == '*') {
      block_comment();
    } else if (c == '\'') {
      quoted(SqlToken::Kind::Literal, at_ + 1, '\'', false);
    } else if (c == '"') {
      quoted(SqlToken::Kind::QuotedName, at_ + 1, '"', false);
    } else if (dialect_ == SqlDialect::Sqlite && c == '[') {
      // No escape inside: the first ] closes.
      const std::size_t end = sql_.find(']', at_ + 1);
      if (end == std::string_view::npos) return emit_unclosed(SqlToken::Kind::QuotedName);
      emit(SqlToken::Kind::QuotedName, end + 1);
    } else if (dialect_ == SqlDialect::Sqlite && c == '`') {
      quoted(SqlToken::Kind::QuotedName, at_ + 1, '`', false);
    } else if (postgresql() && c == '$') {
      // Must come before the word test, as $ is also a word character; in other dialects it goes
      // to word().
      dollar();
    } else if (c == ';') {
      emit(SqlToken::Kind::Semicolon, at_ + 1);
    } else if (c == ':' && peek(1) == ':') {
      // Taken as a pair before the marker test; otherwise the second colon of x::text would start
      // a marker.
      emit(SqlToken::Kind::Symbol, at_ + 2);
    } else if (c == ':' && is_name_start(peek(1))) {
      // Narrower than a word: neither $ nor bytes from 0x80 up belong to a marker, so :a$b gives
      // the marker :a.
      std::size_t j = at_ + 1;
      while (j < sql_.size() && (is_name_start(sql_[j]) || is_digit(sql_[j]))) ++j;
      emit(SqlToken::Kind::Marker, j);
    } else if (is_word_char(c)) {
      word();
    } else {
      emit(SqlToken::Kind::Symbol, at_ + 1);
    }
  }
};

}  // namespace

SqlTokens tokenize_sql(std::string_view sql, SqlDialect dialect) {
  if (dialect == SqlDialect::Strict) dialect = SqlDialect::Standard;
  return Lexer(sql, dialect).run();
}

std::string_view quoted_name_inside(const SqlToken& token) {
  std::string_view text = token.text;
  // U&"ab" loses its prefix here and one character at each end below, leaving ab.
  if (text.size() >= 2 && (text[0] == 'U' || text[0] == 'u') && text[1] == '&') text.remove_prefix(2);
  if (text.size() < 2) return {};
  return text.substr(1, text.size() - 2);
}

}  // namespace host::db
