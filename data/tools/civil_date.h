#pragma once
// Calendar dates as day numbers, for walking a period day by day.
#include <optional>
#include <string>
#include <string_view>

namespace vmq::data {

// Days since 1970-01-01 of a proleptic Gregorian date.
long days_from_civil(int year, int month, int day);
// 'YYYY-MM-DD' of a day number.
std::string civil_from_days(long days);
// The day number of a strict 'YYYY-MM-DD' text naming a real date.
std::optional<long> parse_iso_date(std::string_view text);

}  // namespace vmq::data
