/*
 * Trims, fits and rounds values; only the space character counts as blank, so a tab is content.
 */
#include "host/fw/text_routines.h"

#include <cmath>

namespace host {

bool EmptyString(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

std::string AllTrim(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

// Fits a code to a width, keeping the rightmost characters: at width 3 "12345" gives "345". Only
// all-digit text is padded, so at width 5 "42" gives "00042" but "AB" stays "AB". Blank text stays
// empty rather than becoming zeros.
std::string Ajusta(const std::string& text, int width) {
  std::string trimmed = AllTrim(text);
  if (trimmed.empty()) return {};
  const auto wanted = static_cast<std::size_t>(width < 0 ? 0 : width);
  if (trimmed.size() > wanted) return trimmed.substr(trimmed.size() - wanted);
  const bool all_digits = trimmed.find_first_not_of("0123456789") == std::string::npos;
  if (all_digits && trimmed.size() < wanted) trimmed.insert(0, wanted - trimmed.size(), '0');
  return trimmed;
}

// Halves round away from zero: with 0 decimals 2.5 gives 3 and -2.5 gives -3.
long double RoundDec(long double value, int decimals) {
  const long double scale = std::pow(10.0L, static_cast<long double>(decimals));
  // Scaling first and rounding the scaled value keeps results such as
  // 0.016666666... -> 0.01666667 exact to the last decimal asked for.
  return std::round(value * scale) / scale;
}

}  // namespace host
