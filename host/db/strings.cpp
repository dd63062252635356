/*
 * Converts between a list of lines and one newline-joined text; the round trip drops one trailing
 * empty line, since {"a", ""} becomes "a\n" and reads back as {"a"}.
 */
#include "host/db/strings.h"

namespace host::db {

std::string TStrings::Text() const {
  std::string text;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines_[i];
  }
  return text;
}

void TStrings::SetText(std::string_view text) {
  lines_.clear();
  if (text.empty()) return;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end == std::string_view::npos ? text.size() - start : end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (end == std::string_view::npos) {
      if (!line.empty()) lines_.emplace_back(line);  // a final newline ends the last line
      break;
    }
    // Blank lines before the end are kept: "a\n\nb" gives three lines.
    lines_.emplace_back(line);
    start = end + 1;
  }
}

}  // namespace host::db
