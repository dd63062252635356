/*
 * Extracts the value from the raw text after the equals sign, either quoted, where comment marks
 * are plain text, or bare, where a comment is cut off.
 */
#include "apps/ini_value.h"

#include "base/ascii_text.h"

namespace app {

using base::trim;

std::string ini_value(const std::string& raw) {
  const std::string text = trim(raw);
  if (text.starts_with('"')) {
    std::string value;
    std::size_t at = 1;
    for (;; ++at) {
      if (at >= text.size()) throw IniValueError("the value's closing double quote is missing");
      if (text[at] != '"') {
        value += text[at];
      } else if (at + 1 < text.size() && text[at + 1] == '"') {
        value += '"';
        ++at;
      } else {
        break;
      }
    }
    const std::string rest = trim(text.substr(at + 1));
    if (!rest.empty() && rest[0] != ';' && rest[0] != '#')
      throw IniValueError("text after the value's closing double quote");
    return value;
  }
  // A mark counts only after a blank, so a;b stays whole while a ;b gives a. Starting at 1 keeps
  // at - 1 in range.
  for (std::size_t at = 1; at < text.size(); ++at)
    if ((text[at] == ';' || text[at] == '#') && (text[at - 1] == ' ' || text[at - 1] == '\t'))
      return trim(text.substr(0, at));
  // A value made of a comment alone is empty.
  if (text.starts_with(';') || text.starts_with('#')) return {};
  return text;
}

}  // namespace app
