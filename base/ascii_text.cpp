/*
 * Changes case, compares and trims byte by byte, leaving bytes outside A-Z and a-z as they are, so
 * UTF-8 text passes through case changes intact.
 */
#include "base/ascii_text.h"

#include <algorithm>

namespace base {

std::string to_upper_ascii(std::string_view text) {
  std::string result(text);
  std::ranges::transform(result, result.begin(), upper_ascii);
  return result;
}

std::string to_lower_ascii(std::string_view text) {
  std::string result(text);
  std::ranges::transform(result, result.begin(), lower_ascii);
  return result;
}

bool iequals(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) { return upper_ascii(x) == upper_ascii(y); });
}

std::string trim(std::string_view text, std::string_view blanks) {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  // For "  ab " the first kept index is 2 and the last is 3, so the length is 3 - 2 + 1 = 2.
  return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

std::string trim_right(std::string_view text, std::string_view blanks) {
  const auto last = text.find_last_not_of(blanks);
  return last == std::string_view::npos ? std::string{} : std::string(text.substr(0, last + 1));
}

}  // namespace base
