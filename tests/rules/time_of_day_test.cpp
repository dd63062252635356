#include "rules/time_of_day.h"

#include "reference_routines.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <variant>

namespace rules {
// Lets a failing case show the pieces instead of raw bytes.
inline void PrintTo(const InvalidTime& invalid, std::ostream* out) { *out << "InvalidTime(" << invalid.shown() << ")"; }
}  // namespace rules

namespace {

using rules::InvalidTime;
using Normalised = std::variant<std::string, InvalidTime>;

struct TimeCase {
  std::string text;
  Normalised normalised;
  std::optional<long double> hours;  // nullopt: the text does not convert
};

std::ostream& operator<<(std::ostream& out, const TimeCase& c) { return out << '"' << c.text << '"'; }

class TimeText : public testing::TestWithParam<TimeCase> {
 protected:
  rules::TextRoutines routines = rules_test::reference_routines();
};

TEST_P(TimeText, NormalisesLikeLeavingTheField) {
  EXPECT_EQ(rules::normalise_time_text(GetParam().text, routines), GetParam().normalised);

  // Leaving a valid field again must rewrite it with the same four characters.
  if (const auto* normalised = std::get_if<std::string>(&GetParam().normalised)) {
    EXPECT_EQ(rules::normalise_time_text(*normalised, routines), Normalised{*normalised});
  }
}

TEST_P(TimeText, ConvertsToDecimalHours) {
  EXPECT_EQ(rules::time_text_to_hours(GetParam().text, routines), GetParam().hours);
}

INSTANTIATE_TEST_SUITE_P(
    EdgeCases, TimeText,
    testing::Values(
        TimeCase{"", std::string{}, 0.0L}, TimeCase{"    ", std::string{}, 0.0L},
        TimeCase{"0000", std::string{"0000"}, 0.0L}, TimeCase{"0830", std::string{"0830"}, 8.5L},
        TimeCase{"1200", std::string{"1200"}, 12.0L}, TimeCase{"2359", std::string{"2359"}, 23.98333333L},
        TimeCase{"0001", std::string{"0001"}, 0.01666667L}, TimeCase{"0759", std::string{"0759"}, 7.98333333L},
        TimeCase{"083", std::string{"0803"}, 8.05L}, TimeCase{"  45", std::string{"0045"}, 0.75L},
        TimeCase{"08", std::string{"0800"}, 8.0L}, TimeCase{"9", std::string{"0900"}, 9.0L},
        TimeCase{"8 30", std::string{"0830"}, 8.5L}, TimeCase{"08 5", std::string{"0805"}, 8.08333333L},
        TimeCase{"12  ", std::string{"1200"}, 12.0L}, TimeCase{"0 5 ", std::string{"0005"}, 0.08333333L},
        // bounds: equal to the bound passes, one above fails; conversion has no range
        TimeCase{"2300", std::string{"2300"}, 23.0L}, TimeCase{"2400", InvalidTime{"24", "00"}, 24.0L},
        TimeCase{"0059", std::string{"0059"}, 0.98333333L}, TimeCase{"0060", InvalidTime{"00", "60"}, 1.0L},
        TimeCase{"2360", InvalidTime{"23", "60"}, 24.0L}, TimeCase{"2500", InvalidTime{"25", "00"}, 25.0L},
        TimeCase{"0975", InvalidTime{"09", "75"}, 10.25L},
        // pieces that are not numbers: out of range as texts or not, they never convert
        TimeCase{"ab12", InvalidTime{"ab", "12"}, std::nullopt},
        TimeCase{"12ab", InvalidTime{"12", "ab"}, std::nullopt}, TimeCase{"2a", InvalidTime{"2a", "00"}, std::nullopt},
        TimeCase{"1-30", std::string{"1-30"}, std::nullopt}, TimeCase{"+830", std::string{"+830"}, std::nullopt},
        TimeCase{"08-5", std::string{"08-5"}, std::nullopt},
        // a decimal point is read as one
        TimeCase{"1.30", std::string{"1.30"}, 1.5L}, TimeCase{".530", std::string{".530"}, 1.0L},
        TimeCase{"5.00", InvalidTime{"5.", "00"}, 5.0L}));

TEST(InvalidTimeShown, JoinsThePiecesWithAColon) {
  EXPECT_EQ((InvalidTime{"24", "00"}.shown()), "24:00");
  EXPECT_EQ((InvalidTime{"09", "75"}.shown()), "09:75");
}

// Ajusta's result is compared as it comes, in byte order, where a prefix is
// the smaller text. An Ajusta that pads nothing shows that order directly.
TEST(TimeTextWithOtherAjusta, ComparesPiecesAsTextsInByteOrder) {
  auto routines = rules_test::reference_routines();
  routines.Ajusta = [](const std::string& text, int) { return text; };

  EXPECT_EQ(rules::normalise_time_text("2", routines), Normalised{std::string{"200"}});
  EXPECT_EQ(rules::normalise_time_text("3", routines), (Normalised{InvalidTime{"3", "00"}}));
  EXPECT_EQ(rules::normalise_time_text("235", routines), Normalised{std::string{"235"}});
  EXPECT_EQ(rules::normalise_time_text("236", routines), (Normalised{InvalidTime{"23", "6"}}));
}

// Ajusta may give a blank text for blanks; the default "00" must still win.
TEST(TimeTextWithOtherAjusta, BlankResultKeepsTheDefault) {
  auto routines = rules_test::reference_routines();
  routines.Ajusta = [](const std::string& text, int) {
    return rules_test::reference_empty_string(text) ? text : rules_test::reference_ajusta(text, 2);
  };

  EXPECT_EQ(rules::normalise_time_text("  45", routines), Normalised{std::string{"0045"}});
  EXPECT_EQ(rules::normalise_time_text("12  ", routines), Normalised{std::string{"1200"}});
}

// The host routines' rounding is the one the value gets, at 8 decimals.
TEST(TimeTextToHours, RoundsThroughTheHostRoutineAtEightDecimals) {
  auto routines = rules_test::reference_routines();
  int asked_decimals = -1;
  routines.RoundDec = [&](long double value, int decimals) {
    asked_decimals = decimals;
    return value + 1000.0L;
  };

  EXPECT_EQ(rules::time_text_to_hours("0830", routines), 1008.5L);
  EXPECT_EQ(asked_decimals, 8);
}

}  // namespace
