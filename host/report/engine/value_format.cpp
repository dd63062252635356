/*
 * Turns stored cell values into the text a report shows, and reads dates and numbers out of stored
 * text. append_value settles nulls and the suffix and leaves the rest to append_shown, which
 * chooses by the column's format and hands parsed numbers to append_number. Text that doesn't
 * parse comes out as it was stored. The append functions add to the caller's string without
 * clearing it, so one buffer can serve many cells.
 */
#include "host/report/engine/value_format.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace host::report {
namespace {

// Takes digits only, with no sign or space. On failure `value` may hold the digits read so far, so
// callers must look at the result before using it.
bool read_int(std::string_view text, std::size_t pos, std::size_t len, int& value) {
  if (pos + len > text.size()) return false;
  value = 0;
  for (std::size_t i = pos; i < pos + len; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

void append_two(std::string& out, int value) {
  // Keeps the last two digits only, so 123 would come out as "23"; larger values need another
  // route, as in format_hours.
  out += static_cast<char>('0' + value / 10 % 10);
  out += static_cast<char>('0' + value % 10);
}

void append_br_date(std::string& out, const DateParts& date) {
  append_two(out, date.day);
  out += '/';
  append_two(out, date.month);
  out += '/';
  char year[8];
  const auto end = std::to_chars(year, year + sizeof year, date.year).ptr;
  out.append(year, end);
}

// Howard Hinnant's days-from-civil, shifted to the 30/12/1899 epoch.
long days_since_epoch(int year, int month, int day) {
  // January and February count as months 10 and 11 of the year before, which puts the leap day at
  // the year's end, where it shifts no other month.
  year -= month <= 2 ? 1 : 0;
  const long era = (year >= 0 ? year : year - 399) / 400;
  const long yoe = year - era * 400;
  const long doy = (153L * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 719468 moves the count to 1970-01-01 and 25569 from there to 30/12/1899. For 1970-01-01
  // itself, era 4 gives 584388 and doe is 135080; they add up to 719468, so the result is 25569.
  return era * 146097 + doe - 719468 + 25569;
}

}  // namespace

std::optional<DateParts> parse_iso_datetime(std::string_view text) {
  DateParts date;
  // The length is tested first because the fixed positions after it are read unchecked.
  if (text.size() < 10 || text[4] != '-' || text[7] != '-' || !read_int(text, 0, 4, date.year) ||
      !read_int(text, 5, 2, date.month) || !read_int(text, 8, 2, date.day) || date.month < 1 || date.month > 12 ||
      date.day < 1 || date.day > 31) {
    return std::nullopt;
  }
  if (text.size() == 10) return date;
  if ((text[10] != ' ' && text[10] != 'T') || text.size() < 16 || text[13] != ':' ||
      !read_int(text, 11, 2, date.hour) || !read_int(text, 14, 2, date.minute)) {
    return std::nullopt;
  }
  // Seconds are optional, and whatever follows them, such as a fraction, is ignored.
  if (text.size() >= 19 && text[16] == ':') read_int(text, 17, 2, date.second);
  return date;
}

std::optional<double> parse_number(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // from_chars refuses a leading plus sign.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "1,5" stops at the comma and gives none. from_chars also
  // accepts "inf" and "nan", which is why the formatting functions test for finite values.
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

double date_serial(const DateParts& date) {
  // Noon on 1970-01-01 gives 25569.5.
  return static_cast<double>(days_since_epoch(date.year, date.month, date.day)) +
         (date.hour * 3600.0 + date.minute * 60.0 + date.second) / 86400.0;
}

namespace {

void append_fixed(std::string& out, double value, int decimals, bool thousands) {
  if (!std::isfinite(value)) return;
  // Most values fit the small buffer; the largest finite double in fixed
  // form (309 integer digits), a sign, the point and the decimals always
  // fit the large one, so to_chars can not run out of it.
  std::array<char, 64> small{};
  std::string large;
  auto result = std::to_chars(small.data(), small.data() + small.size(), value, std::chars_format::fixed, decimals);
  const char* first = small.data();
  if (result.ec != std::errc{}) {
    // 308 + 4 leaves room for 309 integer digits, the sign and the point, with one to spare.
    large.resize(static_cast<std::size_t>(std::numeric_limits<double>::max_exponent10 + 4 + std::max(0, decimals)));
    result = std::to_chars(large.data(), large.data() + large.size(), value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc{}) {
      out += format_shortest(value);
      return;
    }
    first = large.data();
  }
  std::string_view digits(first, static_cast<std::size_t>(result.ptr - first));
  bool negative = !digits.empty() && digits.front() == '-';
  if (negative) {
    // The sign goes before grouping, or it would count as a digit and -123456 would become
    // "-.123.456".
    digits.remove_prefix(1);
    // No "-0,0" for a value that rounds to zero.
    negative = digits.find_first_not_of("0.") != std::string_view::npos;
  }
  const auto point = digits.find('.');
  const auto integer = digits.substr(0, point);
  if (negative) out += '-';
  if (!thousands) {
    out.append(integer);
  } else {
    for (std::size_t i = 0; i < integer.size(); ++i) {
      // A dot goes in wherever a multiple of three digits remains: 1234567 has seven, so dots fall
      // before the second and the fifth, giving "1.234.567".
      if (i > 0 && (integer.size() - i) % 3 == 0) out += '.';
      out += integer[i];
    }
  }
  // With zero decimals to_chars writes no point, so no comma is added either.
  if (point != std::string_view::npos) {
    out += ',';
    out.append(digits.substr(point + 1));
  }
}

}  // namespace

std::string format_number(double value, int decimals, bool thousands) {
  std::string out;
  append_fixed(out, value, decimals, thousands);
  return out;
}

std::string format_shortest(double value) {
  if (!std::isfinite(value)) return {};
  // The shortest round-trip form of a double never exceeds 24 characters.
  std::array<char, 32> buffer{};
  // Without a format to_chars picks the shorter of fixed and scientific notation, so 1e30 reads
  // "1e+30".
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  if (result.ec != std::errc{}) return {};
  std::string out(buffer.data(), result.ptr);
  for (auto& c : out) {
    if (c == '.') c = ',';
  }
  return out;
}

std::string format_hours(double hours) {
  if (!std::isfinite(hours)) return {};
  // A negative duration has no clock form and stays decimal: -1.5 gives "-1,5".
  if (hours < 0) return format_shortest(hours);
  // From 2^52 on every double is a whole number: such hours hold no minutes.
  if (hours >= 4503599627370496.0) return format_number(hours, 0, false) + ":00";
  // Rounding the total minutes before splitting carries into the hour: 1.999 hours is 119.94
  // minutes, rounded to 120, and shows "02:00" instead of "01:60".
  const double minutes = std::round(hours * 60.0);
  const double whole_hours = std::floor(minutes / 60.0);
  const int minute = static_cast<int>(std::fmod(minutes, 60.0));
  std::string out;
  // append_two would drop the hundreds, so 100 hours and more are written in full.
  if (whole_hours >= 100)
    out += format_number(whole_hours, 0, false);
  else
    append_two(out, static_cast<int>(whole_hours));
  out += ':';
  append_two(out, minute);
  return out;
}

namespace {

void append_shown(std::string& out, const ColumnDefinition& column, std::string_view text, ValueTarget target) {
  switch (column.format) {
    case ColumnFormat::Text:
      out.append(text);
      return;
    case ColumnFormat::Map: {
      // A value the map lacks is shown as stored.
      const auto it = column.map.find(text);
      out.append(it == column.map.end() ? text : std::string_view(it->second));
      return;
    }
    case ColumnFormat::Date:
    case ColumnFormat::DateTime: {
      const auto date = parse_iso_datetime(text);
      if (!date) {
        out.append(text);
        return;
      }
      append_br_date(out, *date);
      if (column.format == ColumnFormat::DateTime) {
        out += ' ';
        append_two(out, date->hour);
        out += ':';
        append_two(out, date->minute);
      }
      return;
    }
    case ColumnFormat::Number:
    case ColumnFormat::Hours: {
      const auto number = parse_number(text);
      if (!number)
        out.append(text);
      else
        append_number(out, column, *number, target);
      return;
    }
  }
}

}  // namespace

void append_number(std::string& out, const ColumnDefinition& column, double number, ValueTarget target) {
  // No format shows an infinity or a NaN: the cell stays empty.
  if (!std::isfinite(number)) return;
  // Hours look the same for both targets; only Number columns change, with thousands dots for
  // Display alone.
  if (column.format == ColumnFormat::Hours)
    out += format_hours(number);
  else
    append_fixed(out, number, column.decimals, target == ValueTarget::Display);
}

std::optional<double> number_of(const db::CellValue& value) {
  switch (value.kind) {
    case db::CellValue::Kind::Number:
      return value.number;
    case db::CellValue::Kind::Text:
      // Text that isn't a number gives none, just as a null does.
      return parse_number(value.text);
    case db::CellValue::Kind::Null:
      break;
  }
  return std::nullopt;
}

void append_value(std::string& out, const ColumnDefinition& column, std::string_view text, bool is_null,
                  ValueTarget target) {
  if (is_null) {
    // The null text stands alone, without the column's suffix.
    out += column.null_text;
    return;
  }
  append_shown(out, column, text, target);
  // The suffix also follows text that didn't parse, since append_shown doesn't report which way it
  // went.
  if (target == ValueTarget::Display) out += column.suffix;
}

std::string format_value(ColumnFormat format, std::string_view text, int decimals) {
  ColumnDefinition column;
  column.format = format;
  column.decimals = decimals;
  std::string out;
  // Passing false for is_null makes an empty text count as a value, so it comes out without any
  // null text.
  append_value(out, column, text, false, ValueTarget::Display);
  return out;
}

}  // namespace host::report
