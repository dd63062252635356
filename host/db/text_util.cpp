/*
 * Folds case and formats numbers without consulting the locale: bytes outside a-z pass unchanged,
 * so accented letters match only when their bytes are identical.
 */
#include "host/db/text_util.h"

#include <array>
#include <charconv>

namespace host::db {
namespace {
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
}  // namespace

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (upper(a[i]) != upper(b[i])) return false;
  }
  return true;
}

std::string to_upper_ascii(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = upper(c);
  return result;
}

std::string shortest_number(double value) {
  // The shortest form of a double needs at most 24 characters, so 64 leaves room.
  std::array<char, 64> buffer{};
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (error != std::errc{}) return {};
  return std::string(buffer.data(), end);
}

}  // namespace host::db
