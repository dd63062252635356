/*
 * Builds a JSON string literal in one pass, copying whole UTF-8 characters and escaping ASCII
 * bytes where needed.
 */
#include "base/json_quote.h"

#include "base/utf8.h"

namespace base {

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  while (!text.empty()) {
    // As a plain char, bytes from 0x80 up could be negative and miss the test below.
    const auto byte = static_cast<unsigned char>(text[0]);
    if (byte >= 0x80) {
      const std::size_t size = utf8_character_size(text);
      if (size == 0) {
        out += "\xEF\xBF\xBD";
        // Only one byte is dropped, so a valid character right after a bad byte is still found.
        text.remove_prefix(1);
      } else {
        out.append(text.substr(0, size));
        text.remove_prefix(size);
      }
      continue;
    }
    switch (byte) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (byte < 0x20 || byte == 0x7f) {
          out += "\\u00";
          out.push_back(kHex[byte >> 4]);
          out.push_back(kHex[byte & 0x0f]);
        } else {
          out.push_back(static_cast<char>(byte));
        }
    }
    text.remove_prefix(1);
  }
  out.push_back('"');
}

std::string json_quote(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  append_json_string(out, text);
  return out;
}

}  // namespace base
