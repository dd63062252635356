/*
 * Replaces the markup characters with entities, using one table, entity(), both for the escaping
 * and for the test whether any is needed.
 */
#include "base/markup_escape.h"

namespace base {
namespace {
const char* entity(char c) {
  switch (c) {
    case '&':
      return "&amp;";
    case '<':
      return "&lt;";
    case '>':
      return "&gt;";
    case '"':
      return "&quot;";
    case '\'':
      return "&#39;";
    default:
      return nullptr;
  }
}
}  // namespace

void append_markup_escaped(std::string& out, std::string_view text) {
  std::size_t from = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char* escaped = entity(text[at]);
    if (escaped == nullptr) continue;
    // Copies the plain run before the entity: in "a<b" that is "a", then `from` becomes 2 and the
    // last append adds "b".
    out.append(text.substr(from, at - from));
    out += escaped;
    from = at + 1;
  }
  out.append(text.substr(from));
}

std::string markup_escaped(std::string_view text) {
  std::string out;
  append_markup_escaped(out, text);
  return out;
}

bool needs_markup_escape(std::string_view text) {
  for (const char c : text)
    if (entity(c) != nullptr) return true;
  return false;
}

}  // namespace base
