#pragma once
// A date-time is a count of days since 30/12/1899 with the time of day as
// the fraction, the form the platform's database layer and the screens
// share. 0 is the value of "no date".
#include <optional>
#include <string>

namespace host {

using TDateTime = double;

struct CalendarDate {
  int year{};
  int month{};
  int day{};
  friend bool operator==(const CalendarDate&, const CalendarDate&) = default;
};

bool is_valid_date(int year, int month, int day);
TDateTime EncodeDate(int year, int month, int day);  // valid dates only
CalendarDate DecodeDate(TDateTime value);
int DayOfWeek(TDateTime value);  // 1 = Sunday ... 7 = Saturday

// "dd/mm/yyyy" -> date; nullopt when the text is not a valid date.
std::optional<TDateTime> parse_br_date(const std::string& text);
std::string format_br_date(TDateTime value);       // "dd/mm/yyyy"
std::string format_iso_date(TDateTime value);      // "yyyy-mm-dd"
std::string format_iso_datetime(TDateTime value);  // "yyyy-mm-dd hh:mm:ss"

// Times of day are rounded to the nearest second.
TDateTime EncodeTime(int hour, int minute, int second);  // the fraction of a day
bool has_time_of_day(TDateTime value);
// "yyyy-mm-dd" when the time of day is 0, else "yyyy-mm-dd hh:mm:ss": the
// text form dates are stored and compared in on SQLite.
std::string format_iso_compact(TDateTime value);

}  // namespace host
