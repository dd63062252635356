/*
 * Exercises the conversions between calendar dates and TDateTime serials, where the whole part
 * counts days from 1899-12-30 and the fraction is the time of day. A table of known days pins the
 * absolute numbering, and a day-by-day walk then proves there is no gap or repeat between
 * neighbours. The remaining cases cover validation, parsing and the text formats.
 */
#include "host/db/date_time.h"

#include <gtest/gtest.h>

namespace host {
namespace {

// One row of the table: a date, its whole serial and its weekday, with Saturday as 7, so the epoch
// itself is a Saturday.
struct KnownDay {
  int year, month, day;
  double serial;
  int weekday;  // 1 = Sunday
};

// Serials and weekdays checked against the calendar: the epoch, the turn of
// a century that is not leap (1900), one that is (2000), and leap days.
const KnownDay known_days[] = {
    {1899, 12, 30, 0, 7},    {1899, 12, 31, 1, 1},       {1900, 1, 1, 2, 2},      {1900, 3, 1, 61, 5},
    {2000, 2, 29, 36585, 3}, {2000, 3, 1, 36586, 4},     {2024, 2, 29, 45351, 5}, {2024, 12, 31, 45657, 3},
    {1800, 1, 1, -36522, 4}, {9999, 12, 31, 2958465, 6},
};

TEST(DateTime, EncodesDecodesAndNamesTheWeekdayOfKnownDays) {
  for (const KnownDay& k : known_days) {
    SCOPED_TRACE(std::to_string(k.year) + "-" + std::to_string(k.month) + "-" + std::to_string(k.day));
    EXPECT_EQ(EncodeDate(k.year, k.month, k.day), k.serial);
    EXPECT_EQ(DecodeDate(k.serial), (CalendarDate{k.year, k.month, k.day}));
    EXPECT_EQ(DayOfWeek(k.serial), k.weekday);
    // Before the epoch the time of day is the fraction away from zero.
    const double evening = k.serial < 0 ? k.serial - 0.75 : k.serial + 0.75;
    // For 1800-01-01 the evening is -36522.75, so plain rounding down would land on the day
    // before; the whole part has to be cut toward zero.
    EXPECT_EQ(DayOfWeek(evening), k.weekday) << "the time of day does not move the day";
    EXPECT_EQ(DecodeDate(evening), (CalendarDate{k.year, k.month, k.day}));
    EXPECT_EQ(format_iso_datetime(evening).substr(11), "18:00:00");
  }
}

// The serial is counted up by hand, starting from 2, and must match at each valid day. 1900 to
// 2299 spans a full 400-year leap cycle. The asserts stop at the first mismatch, because one wrong
// day would shift the count for those after it.
TEST(DateTime, EveryDayOfFourCenturiesRoundTrips) {
  TDateTime expected = EncodeDate(1900, 1, 1);
  for (int year = 1900; year < 2300; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        if (!is_valid_date(year, month, day)) continue;
        ASSERT_EQ(EncodeDate(year, month, day), expected) << year << "-" << month << "-" << day;
        ASSERT_EQ(DecodeDate(expected), (CalendarDate{year, month, day}));
        expected += 1;
      }
    }
  }
}

TEST(DateTime, ValidatesLeapYearsAndMonthLengths) {
  struct Case {
    int year, month, day;
    bool valid;
  };
  // 1900 divides by 100 but not by 400, so it has no 29 February, while 2000 does. Zero is out of
  // range for year, month and day alike.
  const Case cases[] = {{2024, 2, 29, true},  {2023, 2, 29, false}, {1900, 2, 29, false}, {2000, 2, 29, true},
                        {2024, 4, 31, false}, {2024, 12, 31, true}, {2024, 13, 1, false}, {2024, 0, 1, false},
                        {2024, 1, 0, false},  {0, 1, 1, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(is_valid_date(c.year, c.month, c.day), c.valid) << c.year << "-" << c.month << "-" << c.day;
  }
}

TEST(DateTime, ParsesOnlyValidBrazilianDates) {
  EXPECT_EQ(parse_br_date("29/02/2024"), EncodeDate(2024, 2, 29));
  EXPECT_EQ(parse_br_date(" 01/01/2000 "), EncodeDate(2000, 1, 1));
  // Blank text, an unfilled date mask, one-digit parts, other separators and two-digit years give
  // no value, just as impossible days do.
  for (const char* bad : {"", "  /  /    ", "29/02/2023", "31/04/2024", "1/1/2024", "01-01-2024", "01/01/24",
                          "aa/bb/cccc", "00/01/2024"}) {
    EXPECT_FALSE(parse_br_date(bad).has_value()) << '"' << bad << '"';
  }
}

TEST(DateTime, FormatsDatesAndTimesRoundedToTheSecond) {
  const TDateTime day = EncodeDate(2024, 3, 1);
  EXPECT_EQ(format_br_date(day), "01/03/2024");
  EXPECT_EQ(format_iso_date(day), "2024-03-01");
  EXPECT_EQ(format_iso_datetime(day), "2024-03-01 00:00:00");
  // The compact form drops the time at exact midnight.
  EXPECT_EQ(format_iso_compact(day), "2024-03-01");
  EXPECT_EQ(format_iso_compact(day + EncodeTime(8, 30, 0)), "2024-03-01 08:30:00");
  EXPECT_EQ(format_iso_datetime(day + EncodeTime(23, 59, 59)), "2024-03-01 23:59:59");
  // Half a second before midnight belongs to the next day once rounded.
  EXPECT_EQ(format_iso_datetime(day + (86400 - 0.4) / 86400.0), "2024-03-02 00:00:00");
  EXPECT_FALSE(has_time_of_day(day));
  EXPECT_TRUE(has_time_of_day(day + EncodeTime(0, 0, 1)));
}

}  // namespace
}  // namespace host
