/*
 * Formats numbers and quoted text for the database layer without using the locale.
 */
#include "host/db/text_util.h"

#include <array>
#include <charconv>

namespace host::db {
std::string shortest_number(double value) {
  std::array<char, 64> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (error != std::errc{}) return {};
  return std::string(buffer.data(), end);
}

std::string echo_text(std::string_view text, bool keep_line_breaks) {
  constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // The two hex digits are the byte's high and low halves: 0x1b becomes \x1b.
    if ((byte < 0x20 && !(keep_line_breaks && byte == '\n')) || byte == 0x7f) {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 0xf];
    } else if (byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      const auto code = static_cast<unsigned char>(text[++i]);
      out += "\\u00";
      out += hex[code >> 4];
      out += hex[code & 0xf];
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace host::db
