#pragma once

#include "rules/time_of_day.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

// Text routines with the behaviour the host framework gives them, so the
// rules can be tested without the framework:
//   EmptyString(t): true when t is empty or holds only blanks.
//   AllTrim(t):     t without leading and trailing blanks.
//   Ajusta(t, w):   trims t; a trimmed text of digits shorter than w gets
//                   leading zeros up to w ("8" -> "08"); a trimmed text longer
//                   than w keeps its last w characters; any other text is
//                   returned trimmed ("" and all blanks give "").
//   RoundDec(v, n): v rounded to n decimals, halves away from zero.
namespace rules_test {

inline bool reference_empty_string(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c == ' '; });
}

inline std::string reference_all_trim(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

inline std::string reference_ajusta(const std::string& text, int width) {
  auto trimmed = reference_all_trim(text);
  const auto wanted = static_cast<std::size_t>(width);
  if (trimmed.size() > wanted) {
    return trimmed.substr(trimmed.size() - wanted);
  }
  const bool digits = !trimmed.empty() && std::all_of(trimmed.begin(), trimmed.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
  if (digits) {
    trimmed.insert(0, wanted - trimmed.size(), '0');
  }
  return trimmed;
}

inline long double reference_round_dec(long double value, int decimals) {
  const long double scale = std::pow(10.0L, static_cast<long double>(decimals));
  return std::round(value * scale) / scale;
}

inline rules::TextRoutines reference_routines() {
  return {reference_empty_string, reference_all_trim, reference_ajusta, reference_round_dec};
}

}  // namespace rules_test
