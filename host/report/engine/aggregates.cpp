/*
 * Adds up decimal texts as 64-bit counts of millionths and writes totals back as plain decimal
 * text. Totals::add passes each value of a row to the sum at the same position; ExactSum::add
 * reads it digit by digit and turns to a double only when that fails.
 */
#include "host/report/engine/aggregates.h"

#include <cmath>
#include <cstdlib>

#include "host/report/engine/value_format.h"

namespace host::report {
namespace {

// "-123.4567" as millionths, rounding the seventh decimal half away from
// zero; nullopt for anything else (an exponent, blanks), which the caller
// reads as a double instead.
std::optional<std::int64_t> exact_units(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    i = 1;
  }
  std::int64_t whole = 0;
  std::int64_t fraction = 0;
  int fraction_digits = 0;
  bool digits = false;
  bool round_up = false;
  // Works out to 922337203685, a tenth of what 64 bits hold in millionths, so neither the next
  // `whole * 10` nor the scaling below can overflow.
  constexpr std::int64_t kMaxWhole = INT64_MAX / ExactSum::kScale / 10;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    whole = whole * 10 + (text[i] - '0');
    if (whole > kMaxWhole) return std::nullopt;
    digits = true;
  }
  if (i < text.size() && text[i] == '.') {
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      digits = true;
      if (fraction_digits < 6) {
        fraction = fraction * 10 + (text[i] - '0');
        ++fraction_digits;
      } else if (fraction_digits == 6) {
        // The seventh digit alone decides the rounding; moving the count to 7 makes later digits
        // pass unread, so "0.12345649" stays 123456 millionths.
        round_up = text[i] >= '5';
        ++fraction_digits;
      }
    }
  }
  if (!digits || i != text.size()) return std::nullopt;
  for (; fraction_digits < 6; ++fraction_digits) fraction *= 10;
  // The carry may reach the whole part: "0.9999995" gives 999999 + 1, exactly 1. The sign comes
  // last, so negatives round away from zero too.
  const std::int64_t units = whole * ExactSum::kScale + fraction + (round_up ? 1 : 0);
  return negative ? -units : units;
}

}  // namespace

void ExactSum::add(std::string_view text) {
  if (const auto units = exact_units(text)) {
    units_ += *units;
  } else if (const auto number = parse_number(text)) {
    units_ += std::llround(*number * static_cast<double>(kScale));
  }
}

std::string ExactSum::text() const {
  const std::int64_t magnitude = units_ < 0 ? -units_ : units_;
  std::string out = (units_ < 0 ? "-" : "") + std::to_string(magnitude / kScale);
  std::string fraction = std::to_string(magnitude % kScale);
  // Restores the zeros lost by to_string: 1050000 units leave 50000, padded to "050000" and then
  // cut to "05", giving "1.05".
  fraction.insert(0, 6 - fraction.size(), '0');
  while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
  if (!fraction.empty()) out += "." + fraction;
  return out;
}

void Totals::add(const std::vector<std::optional<std::string_view>>& values) {
  ++count_;
  for (std::size_t i = 0; i < values.size() && i < sums_.size(); ++i) {
    if (values[i])
      sums_[i].add(*values[i]);
    else
      sums_[i].add_null();
  }
}

}  // namespace host::report
