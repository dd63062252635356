/*
 * Looks through the raw bytes first, strings and comments included, then through the tokens, and
 * stops at the first finding.
 */
#include "host/db/sql_ambiguity.h"

#include <cstdio>

#include "host/db/sql_tokens.h"

namespace host::db {
namespace {

std::string quoted(char c) { return std::string("\"") + c + "\""; }

std::optional<std::string> control(std::string_view sql) {
  for (std::size_t i = 0; i < sql.size(); ++i) {
    // Unsigned, or UTF-8 bytes from 0x80 up would be negative where char is signed and count as
    // control characters.
    const auto c = static_cast<unsigned char>(sql[i]);
    // A return before a line feed passes; one that is the last byte is reported, and the size test
    // keeps the next read in bounds.
    if (c == '\r' && (i + 1 >= sql.size() || sql[i + 1] != '\n'))
      return "a carriage return not followed by a line feed";
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == 0x7f) {
      char text[48];
      std::snprintf(text, sizeof text, "the control character 0x%02X", c);
      return std::string(text);
    }
  }
  return std::nullopt;
}

bool holds(std::string_view set, char c) { return set.find(c) != std::string_view::npos; }

}  // namespace

std::optional<std::string> ambiguity(std::string_view sql, SqlDialect reading, bool positional_markers, bool strict) {
  if (auto found = control(sql)) return found;
  const bool sqlite = reading == SqlDialect::Sqlite;
  for (const SqlToken& token : tokenize_sql(sql, reading).tokens) {
    switch (token.kind) {
      case SqlToken::Kind::Literal:
        // Reported with or without strict, unlike a backslash inside a string.
        if (token.text.front() == '$') return quoted('$');
        if (strict && token.text.find('\\') != std::string_view::npos) return quoted('\\');
        break;
      case SqlToken::Kind::Word:
        if (holds("$@#", token.text.front())) return quoted(token.text.front());
        break;
      case SqlToken::Kind::Symbol: {
        const char c = token.text.front();
        // Brackets pass in the SQLite reading alone, and a ? passes only where the caller says the
        // markers are its own.
        if (holds("$@#\\`{}", c) || (!sqlite && holds("[]", c)) || (c == '?' && !positional_markers)) return quoted(c);
        break;
      }
      default:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace host::db
