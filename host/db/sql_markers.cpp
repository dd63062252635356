#include "host/db/sql_markers.h"

#include <functional>

#include "host/db/text_util.h"

namespace host::db {
namespace {

bool is_name_start(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool is_name_char(char c) { return is_name_start(c) || (c >= '0' && c <= '9'); }

// What the scanner found at one point of the text.
enum class Piece { Text, Literal, Comment, Hint, Marker };

// Walks the text once and reports each piece with its extent; a marker's
// extent includes the colon. Unterminated literals and comments run to the
// end, which the engine then reports as its own syntax error.
void scan(std::string_view sql,
          const std::function<void(Piece, std::string_view)>& emit) {
  std::size_t i = 0;
  const std::size_t n = sql.size();
  std::size_t text_start = 0;
  auto flush_text = [&](std::size_t until) {
    if (until > text_start) emit(Piece::Text, sql.substr(text_start, until - text_start));
  };
  while (i < n) {
    const char c = sql[i];
    if (c == '\'' || c == '"') {
      flush_text(i);
      std::size_t j = i + 1;
      while (j < n) {
        if (sql[j] == c) {
          if (j + 1 < n && sql[j + 1] == c) {
            j += 2;  // doubled quote inside
            continue;
          }
          ++j;
          break;
        }
        ++j;
      }
      emit(Piece::Literal, sql.substr(i, j - i));
      i = text_start = j;
    } else if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
      flush_text(i);
      std::size_t j = sql.find('\n', i);
      j = j == std::string_view::npos ? n : j;  // the newline stays text
      emit(Piece::Comment, sql.substr(i, j - i));
      i = text_start = j;
    } else if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
      flush_text(i);
      const std::size_t close = sql.find("*/", i + 2);
      const std::size_t j = close == std::string_view::npos ? n : close + 2;
      const bool hint = i + 2 < n && sql[i + 2] == '+';
      emit(hint ? Piece::Hint : Piece::Comment, sql.substr(i, j - i));
      i = text_start = j;
    } else if (c == ':' && i + 1 < n && sql[i + 1] == ':') {
      i += 2;  // a cast, and the type name after it is plain text
    } else if (c == ':' && i + 1 < n && is_name_start(sql[i + 1])) {
      flush_text(i);
      std::size_t j = i + 1;
      while (j < n && is_name_char(sql[j])) ++j;
      emit(Piece::Marker, sql.substr(i, j - i));
      i = text_start = j;
    } else {
      ++i;
    }
  }
  flush_text(n);
}

}  // namespace

std::vector<std::string> parameter_markers(std::string_view sql) {
  std::vector<std::string> names;
  scan(sql, [&](Piece piece, std::string_view text) {
    if (piece != Piece::Marker) return;
    const std::string_view name = text.substr(1);
    for (const std::string& known : names) {
      if (iequals(known, name)) return;
    }
    names.emplace_back(name);
  });
  return names;
}

std::string to_positional(std::string_view sql, std::vector<std::string>& order) {
  order.clear();
  std::string result;
  result.reserve(sql.size());
  scan(sql, [&](Piece piece, std::string_view text) {
    switch (piece) {
      case Piece::Marker:
        order.emplace_back(text.substr(1));
        result += '?';
        break;
      case Piece::Comment: result += ' '; break;
      case Piece::Text:
      case Piece::Literal:
      case Piece::Hint: result += text; break;
    }
  });
  return result;
}

}  // namespace host::db
