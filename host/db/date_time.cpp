/*
 * Converts between day-count date-times, calendar dates and text. The calendar arithmetic runs on
 * days since 1970, and epoch_offset shifts between that count and the one from 1899. The
 * formatters and has_time_of_day go through split, which rounds to whole seconds and carries a
 * full day into the date, while DecodeDate and DayOfWeek just cut the fraction off.
 */
#include "host/db/date_time.h"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace host {
namespace {

// Days from 1970-01-01 to the given proleptic Gregorian date (H. Hinnant's
// civil-days algorithm, valid far beyond the years we handle).
long long days_from_civil(long long y, unsigned m, unsigned d) {
  // Years start in March here, so the leap day comes last and January and February belong to the
  // year before. 1970-01-01 gives y 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 +
  // 135080 - 719468 = 0.
  y -= m <= 2 ? 1 : 0;
  // Integer division cuts toward zero, so negative years are shifted first: year -1 lands in era
  // -1, which keeps yoe within 0..399.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

CalendarDate civil_from_days(long long z) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days back out so that dividing by 365 gives the year of the era: for doe
  // 135080, (135080 - 92 + 3 - 0) / 365 = 369.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March: 0 is March, 9 December, 10 January. January and February
  // therefore get one year added back below.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<int>(y + (m <= 2 ? 1 : 0)), static_cast<int>(m), static_cast<int>(d)};
}

// This is -25569, so EncodeDate(1970, 1, 1) returns 25569.
const long long epoch_offset = days_from_civil(1899, 12, 30);

// The whole-day part counts toward zero and the fraction is the time of day
// whatever the sign, as the platform's date-times do before 1899.
long long day_number(TDateTime value) { return static_cast<long long>(std::trunc(value)); }

// Seconds since midnight, rounded to the nearest second; 86400 means the
// value rounds up into the next day.
long long seconds_of_day(TDateTime value) {
  // For -1.25 the day is -1 and the fraction 0.25, which is 29/12/1899 06:00.
  const double fraction = std::fabs(value - std::trunc(value));
  return std::llround(fraction * 86400.0);
}

bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

bool is_valid_date(int year, int month, int day) {
  static constexpr int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  // The table is indexed only after the month has passed its range check. February has 28 days in
  // 1900 and 29 in 2000.
  const int last = month == 2 && is_leap(year) ? 29 : month_days[month - 1];
  return day <= last;
}

TDateTime EncodeDate(int year, int month, int day) {
  return static_cast<TDateTime>(days_from_civil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
                                epoch_offset);
}

CalendarDate DecodeDate(TDateTime value) { return civil_from_days(day_number(value) + epoch_offset); }

int DayOfWeek(TDateTime value) {
  // Day 0, 30/12/1899, was a Saturday.
  const long long remainder = ((day_number(value) % 7) + 7) % 7;
  // The remainder is 0..6 for negative days too. Day 0 gives 7, Saturday, and day 1 gives 1,
  // Sunday.
  return static_cast<int>((remainder + 6) % 7 + 1);
}

std::optional<TDateTime> parse_br_date(const std::string& text) {
  std::size_t begin = text.find_first_not_of(' ');
  if (begin == std::string::npos) return std::nullopt;
  const std::size_t end = text.find_last_not_of(' ') + 1;
  const std::string_view core(text.data() + begin, end - begin);
  // Only spaces are trimmed and the width is fixed, so "1/2/2024" is refused.
  if (core.size() != 10 || core[2] != '/' || core[5] != '/') return std::nullopt;
  auto number = [&](std::size_t from, std::size_t count) -> int {
    int result = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      // A -1 fails the range checks of is_valid_date, so a stray character needs no error path of
      // its own.
      if (core[i] < '0' || core[i] > '9') return -1;
      result = result * 10 + (core[i] - '0');
    }
    return result;
  };
  const int day = number(0, 2);
  const int month = number(3, 2);
  const int year = number(6, 4);
  if (!is_valid_date(year, month, day)) return std::nullopt;
  return EncodeDate(year, month, day);
}

namespace {

struct Split {
  CalendarDate date;
  int hour, minute, second;
};

Split split(TDateTime value) {
  long long day = day_number(value);
  long long seconds = seconds_of_day(value);
  // 1.999999 rounds to 86400 seconds and becomes day 2 at 00:00:00, 01/01/1900; without the carry
  // the hour would be 24.
  if (seconds >= 86400) {
    seconds -= 86400;
    day += value < 0 ? -1 : 1;
  }
  // 45296 seconds split into 12:34:56.
  return {civil_from_days(day + epoch_offset), static_cast<int>(seconds / 3600), static_cast<int>(seconds / 60 % 60),
          static_cast<int>(seconds % 60)};
}

}  // namespace

std::string format_br_date(TDateTime value) {
  const CalendarDate d = split(value).date;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", d.day, d.month, d.year);
  return buffer;
}

std::string format_iso_date(TDateTime value) {
  const CalendarDate d = split(value).date;
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
  return buffer;
}

std::string format_iso_datetime(TDateTime value) {
  const Split s = split(value);
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", s.date.year, s.date.month, s.date.day, s.hour,
                s.minute, s.second);
  return buffer;
}

bool has_time_of_day(TDateTime value) {
  const Split s = split(value);
  return s.hour != 0 || s.minute != 0 || s.second != 0;
}

std::string format_iso_compact(TDateTime value) {
  // The test uses the rounded time, so 1.999999 comes out as "1900-01-01" with no time part.
  return has_time_of_day(value) ? format_iso_datetime(value) : format_iso_date(value);
}

TDateTime EncodeTime(int hour, int minute, int second) {
  // The parts are summed without a range check: 6:00:00 gives 0.25 and 24:00:00 gives 1.0.
  return static_cast<TDateTime>(hour * 3600 + minute * 60 + second) / 86400.0;
}

}  // namespace host
