/*
 * Looks up message texts by key and fills their "%s" slots; arguments pass through EchoText on the
 * way in, while the message text itself is copied as it stands.
 */
#include "host/fw/messages.h"

#include <stdexcept>

namespace host {

namespace {
// Lines without a bar are skipped, and the first of two equal keys wins.
const std::string* find_line(const std::vector<std::string>& lines, std::string_view key) {
  for (const auto& line : lines) {
    const auto bar = line.find('|');
    if (bar != std::string::npos && std::string_view(line).substr(0, bar) == key) return &line;
  }
  return nullptr;
}
}  // namespace

std::string TMessages::Msg(std::string_view key) const {
  const std::string* line = find_line(lines_, key);
  if (line == nullptr)
    throw std::out_of_range("message key '" + std::string(key) + "' not in catalogue " + Name());
  return line->substr(line->find('|') + 1);
}

bool TMessages::Has(std::string_view key) const { return find_line(lines_, key) != nullptr; }

std::string Format(const std::string& text, const std::vector<std::string>& args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
      // A slot with no argument left vanishes, and a "%s" inside an argument stays literal because
      // only the message text is scanned.
      if (next < args.size()) out += EchoText(args[next++]);
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string EchoText(std::string_view text) {
  constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, UTF-8 bytes would be negative and count as below 0x20; unsigned, they
    // pass through unescaped.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      out += "\\x";
      out += hex[byte >> 4];
      out += hex[byte & 0xf];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace host
