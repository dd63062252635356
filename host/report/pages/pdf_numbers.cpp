#include "host/report/pages/pdf_numbers.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace host::report::detail {

void pdf_hundredths(std::string& out, long long value) {
  char buffer[24];
  char* const end = buffer + sizeof buffer;
  char* at = end;
  const bool negative = value < 0;
  auto magnitude = negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
  const auto cents = static_cast<unsigned>(magnitude % 100);
  magnitude /= 100;
  if (cents != 0) {
    if (cents % 10 != 0) *--at = static_cast<char>('0' + cents % 10);
    *--at = static_cast<char>('0' + cents / 10);
    *--at = '.';
  }
  do {
    *--at = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (negative) *--at = '-';
  out.append(at, static_cast<std::size_t>(end - at));
}

void pdf_number(std::string& out, double value) {
  if (std::abs(value) < 0.005) value = 0;
  // Scaled by 100 the double is off its exact value by far less than the
  // margin below, so away from a half hundredth its nearest whole number
  // is the exact value's; near one, std::to_chars decides.
  const double scaled = value * 100;
  if (std::abs(scaled) < 1e12) {
    const double whole = std::nearbyint(scaled);
    if (std::abs(std::abs(scaled - whole) - 0.5) > 1e-3) {
      pdf_hundredths(out, static_cast<long long>(whole));
      return;
    }
  }
  char buffer[400];  // the largest double in fixed notation fits
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2).ptr;
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  while (text.ends_with('0')) text.remove_suffix(1);
  if (text.ends_with('.')) text.remove_suffix(1);
  out += text;
}

}  // namespace host::report::detail
