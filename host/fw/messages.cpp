/*
 * Looks up catalogue texts by key and fills their placeholders. Msg and Has share one linear
 * search, so they agree on which keys exist; Format escapes each argument it inserts.
 */
#include "host/fw/messages.h"

#include <stdexcept>

#include "host/db/text_util.h"

namespace host {

namespace {
const std::string* find_line(const std::vector<std::string>& lines, std::string_view key) {
  for (const auto& line : lines) {
    const auto bar = line.find('|');
    // Lines without a bar are skipped, and the first of two equal keys wins.
    if (bar != std::string::npos && std::string_view(line).substr(0, bar) == key) return &line;
  }
  return nullptr;
}
}  // namespace

std::string TMessages::Msg(std::string_view key) const {
  const std::string* line = find_line(lines_, key);
  if (line == nullptr) throw std::out_of_range("message key '" + std::string(key) + "' not in catalogue " + Name());
  // The bar is certain to be there, since find_line returns only lines that have one. "K|a|b"
  // gives "a|b".
  return line->substr(line->find('|') + 1);
}

bool TMessages::Has(std::string_view key) const { return find_line(lines_, key) != nullptr; }

std::string Format(const std::string& text, const std::vector<std::string>& args) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] == 's') {
      // Only the template is scanned, so a "%s" inside an argument stays literal. A placeholder
      // with no argument left vanishes; surplus arguments are ignored.
      if (next < args.size()) out += EchoText(args[next++]);
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string EchoText(std::string_view text) { return db::echo_text(text); }
std::string EchoMessage(std::string_view text) { return db::echo_text(text, true); }

}  // namespace host
