/*
 * Converts between calendar dates and day counts by pure integer arithmetic, with no time zone or
 * locale involved. Both conversions count within a 400-year era whose years start on 1 March, and
 * they undo each other. The text parser relies on that: it computes a day number, formats it back
 * and accepts the date only if the same text returns.
 */
#include "civil_date.h"

#include <cstdio>

namespace vmq::data {

// Howard Hinnant's algorithms: eras of 400 years, March-based years so the
// leap day falls at the end.
long days_from_civil(int year, int month, int day) {
  const long y = year - (month <= 2 ? 1 : 0);
  // Division truncates toward zero; the shift by 399 makes it round down, so year -1 falls in era
  // -1.
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long year_of_era = y - era * 400;
  const long day_of_year = (153L * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const long day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

std::string civil_from_days(long days) {
  const long z = days + 719468;
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long day_of_era = z - era * 146097;
  // Leap days are taken out before dividing by 365: day 1460 is 29 February, and (1460 - 1) / 365
  // gives year 3, not 4.
  const long year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const long day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const long mp = (5 * day_of_year + 2) / 153;
  const long day = day_of_year - (153 * mp + 2) / 5 + 1;
  const long month = mp < 10 ? mp + 3 : mp - 9;
  const long year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  char text[64];
  std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld", year, month, day);
  return text;
}

std::optional<long> parse_iso_date(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
  auto number = [&](std::size_t from, std::size_t count) -> std::optional<int> {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return std::nullopt;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  const auto year = number(0, 4);
  const auto month = number(5, 2);
  const auto day = number(8, 2);
  if (!year || !month || !day || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
  // 2023-02-29 gets the number of 2023-03-01, so the round trip below rejects it.
  const long days = days_from_civil(*year, *month, *day);
  // A day past the month's end comes back as another date.
  if (civil_from_days(days) != text) return std::nullopt;
  return days;
}

}  // namespace vmq::data
