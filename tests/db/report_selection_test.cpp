// What the bundled definitions select, on every engine: "Todos" is every
// code the screen's lists offer, and a window that crosses midnight is a
// night shift, from a date's start time to the next day's end time.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "screen_filter.h"
#include "server_engines.h"

namespace host::db::testing {
namespace {

namespace chrono = std::chrono;

const char* const kVariants[] = {"VMQ350.json", "VMQ350.1.json", "VMQ350.2.json", "VMQ350.4.json", "VMQ350.5.json"};

std::string quoted_list(const std::vector<std::string>& codes) {
  std::string list;
  for (const auto& code : codes) list += (list.empty() ? "'" : ",'") + code + "'";
  return list;
}

// Reads from the SQLite sample whatever engine the test is running on, so the servers must hold
// the same codes for the comparisons to work.
std::vector<std::string> first_column(const std::string& sql) {
  std::vector<std::string> values;
  const auto statement = sample_database().prepare(sql);
  while (statement->step()) values.emplace_back(statement->column_text(0));
  return values;
}

// The rows the service and diet searches list, as the screen asks for them.
std::string offered_services(const std::string& branch) {
  // expected_night_rows repeats these service conditions in its own join; a change to what the
  // list offers has to be made in both.
  return quoted_list(first_column("SELECT CDSERVFILI FROM SERVICO WHERE CDFILIAL = '" + branch +
                                  "' AND IDTIPOSERV = 'D' AND IDTPSERVHOSP = '1' ORDER BY CDSERVFILI"));
}
std::string offered_diets() {
  return quoted_list(first_column("SELECT CDDIETPAD FROM DIETPADR WHERE IDFORMDIET = '2' ORDER BY CDDIETPAD"));
}

// Gives -1 for a missing column, since a definition need not return each column asked for here.
// Callers test for >= 0 before they pass the index to cell.
int column_of(const ResultRows& result, const char* name) {
  const auto it = std::find(result.columns.begin(), result.columns.end(), name);
  return it == result.columns.end() ? -1 : static_cast<int>(it - result.columns.begin());
}

// Returns a reference, so the text for null is static and outlives the call. A column of -1
// becomes a huge index, and at() throws instead of reading outside the row.
const std::string& cell(const std::vector<std::optional<std::string>>& row, int column) {
  static const std::string null_text = "<null>";
  const auto& value = row.at(static_cast<std::size_t>(column));
  return value ? *value : null_text;
}

// The test parameter is the engine's name, and each test opens its own EngineDatabase. The aliases
// below give the two groups their own suite names, so each needs its own INSTANTIATE_TEST_SUITE_P.
class EngineCase : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    std::string skip;
    // On a null result the reason is in skip, and skipping in SetUp keeps the test body from using
    // the null database_.
    database_ = EngineDatabase::open(GetParam(), skip);
    if (!database_) GTEST_SKIP() << skip;
  }
  std::unique_ptr<EngineDatabase> database_;
};

// Times are decimal hours, so 8.5 is 08:30. start_after_end must agree with them by hand: "S" when
// time_from is later than time_to, as with 22 and 6, otherwise "N".
struct Selection {
  const char* name;
  CalendarDate from, to;
  const char* branch;
  double time_from, time_to;
  const char* start_after_end;
};

// Each holds rows of services or diets the lists leave out, which "Todos"
// used to print.
const Selection kSelections[] = {
    {"night of branch 0001", {2026, 12, 1}, {2027, 1, 5}, "0001", 22, 6, "S"},
    {"December of branch 0001", {2026, 12, 1}, {2026, 12, 31}, "0001", midnight, last_minute, "N"},
    {"branch 0002 from 08:30 to 17:00", {2026, 11, 1}, {2027, 1, 31}, "0002", 8.5, 17, "N"},
    {"the annex", {2026, 11, 1}, {2027, 1, 31}, "A001", midnight, last_minute, "N"},
};

using TodosMeansEveryOfferedCode = EngineCase;

TEST_P(TodosMeansEveryOfferedCode, InEveryVariant) {
  const auto diets = offered_diets();
  for (const char* file : kVariants) {
    const auto definition = bundled_definition(file);
    for (const auto& s : kSelections) {
      SCOPED_TRACE(std::string(file) + ", " + s.name);
      const auto services = offered_services(s.branch);
      const auto run = [&](const std::string& service_list, const std::string& diet_list) {
        const MapFilter filter{
            s.name,    s.from,           s.to, s.branch, service_list.c_str(), diet_list.c_str(), s.time_from,
            s.time_to, s.start_after_end};
        return run_map(database_->connection(), definition.main_query(), filter);
      };
      const auto every_code = run(services, diets);
      ASSERT_FALSE(every_code.rows.empty());
      EXPECT_EQ(first_difference(every_code, run("", "")), "") << "both \"Todos\"";
      EXPECT_EQ(first_difference(every_code, run("", diets)), "") << "services \"Todos\"";
      EXPECT_EQ(first_difference(every_code, run(services, "")), "") << "diets \"Todos\"";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, TodosMeansEveryOfferedCode, ::testing::ValuesIn(kEngines));

// The sample no longer gives an oral diet the enteral route.
TEST(SampleData, OralDietsAreTakenByMouth) {
  EXPECT_EQ(first_column("SELECT count(*) FROM PRESCDIETA P JOIN DIETPADR D ON D.CDDIETPAD = P.CDDIETPAD "
                         "WHERE D.IDFORMDIET <> '2' AND P.IDVIA <> 'O'"),
            std::vector<std::string>{"0"});
  // Shows that the sample has diets taken by mouth at all; without any, the count above could be 0
  // for the wrong reason.
  EXPECT_NE(first_column("SELECT count(*) FROM PRESCDIETA WHERE IDVIA = 'O'"), std::vector<std::string>{"0"});
}

// A venous access on exactly the feeds that run in a vein (peripheral for
// the formula made for it, which a peripheral vein takes), and an
// osmolarity for every parenteral formula, so the labels show both.
TEST(SampleData, ParenteralFeedsHaveTheirAccessAndOsmolarity) {
  const std::string joined = "SELECT count(*) FROM PRESCDIETA P JOIN DIETPADR D ON D.CDDIETPAD = P.CDDIETPAD WHERE ";
  EXPECT_EQ(first_column(joined + "(P.IDVIA = 'P') <> (P.IDVIAINFUSAO IS NOT NULL)"), std::vector<std::string>{"0"});
  EXPECT_EQ(first_column("SELECT DISTINCT IDVIAINFUSAO FROM PRESCDIETA WHERE IDVIA = 'P' ORDER BY 1"),
            (std::vector<std::string>{"C", "P"}));
  EXPECT_EQ(first_column(joined + "P.IDVIA = 'P' AND D.QTOSMOLARIDADE IS NULL"), std::vector<std::string>{"0"});
  EXPECT_EQ(first_column(joined + "P.IDVIAINFUSAO = 'P' AND D.QTOSMOLARIDADE > 900"), std::vector<std::string>{"0"});
}

// --- Night shifts ---------------------------------------------------------

chrono::sys_days day_of(const std::string& iso) {
  int year = 0;
  unsigned month = 0, day = 0;
  // Stops after the day, so a time behind the date does no harm.
  std::sscanf(iso.c_str(), "%d-%u-%u", &year, &month, &day);
  // As sys_days the date can be moved by whole days across month and year ends: 2026-12-31 plus
  // one day is 2027-01-01.
  return chrono::year{year} / chrono::month{month} / chrono::day{day};
}

chrono::sys_days day_of(const CalendarDate& date) {
  return chrono::year{date.year} / chrono::month{static_cast<unsigned>(date.month)} /
         chrono::day{static_cast<unsigned>(date.day)};
}

// Day first with leading zeros, as the heading prints it: 1 January 2027 gives 01/01/2027.
std::string brazilian(chrono::sys_days day) {
  const chrono::year_month_day date{day};
  char text[16];
  std::snprintf(text, sizeof text, "%02u/%02u/%04d", static_cast<unsigned>(date.day()),
                static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
  return text;
}

// Rounds because decimal hours are cut off: 23.98333333 * 60 is 1438.9999998, which must become
// 1439 (23:59) and not 1438.
int minute_of(const std::string& hours) { return static_cast<int>(std::lround(std::stod(hours) * 60)); }

// One administration: its real date and time, what it gives, and the night
// it belongs to.
struct Administration {
  // The date on which the shift began: the same as date for an evening row, one day earlier for a
  // morning row.
  chrono::sys_days night;
  chrono::sys_days date;
  int minute;
  std::string diet;
  // Whole tenths, so that "150" and "150.0" from different engines compare equal.
  long volume_tenths;
  // Compares in the order of the fields, so sorting goes by night, date and minute first; diet and
  // volume then settle rows of the same minute.
  auto operator<=>(const Administration&) const = default;
};

// from and to are the dates on which shifts begin, so the last shift ends on the morning after to.
struct Night {
  const char* name;
  CalendarDate from, to;
  double time_from, time_to;
  bool past_the_end;  // the sample has rows of the morning after the period
};

// In each case time_from is later than time_to, which the rule in expected_night_rows relies on.
// The third one also crosses the year's end: its last morning is 2027-01-01.
const Night kNights[] = {
    {"one night", {2026, 12, 1}, {2026, 12, 1}, 22, 6, true},
    {"across a month's end", {2026, 11, 30}, {2026, 12, 1}, 22, 6, true},
    {"the last night past the period's end", {2026, 12, 30}, {2026, 12, 31}, 23.5, 5.66666667, true},
    {"a week from 20:00 to 08:00", {2026, 12, 3}, {2026, 12, 9}, 20, 8, false},
};

// Without the definitions' statements: every administration of the
// branch's offered services and diets, and the rule itself.
std::vector<Administration> expected_night_rows(const Night& night) {
  const auto statement = sample_database().prepare(
      "SELECT P.DTPRESC, H.HRCONSCONF, P.CDDIETPAD, P.QTVOLUME FROM PRESCDIETA P "
      "JOIN INTERNACAO I ON I.CDINTERNACAO = P.CDINTERNACAO JOIN SERVICO S ON S.CDSERVFILI = I.CDSERVFILI "
      "JOIN DIETPADR D ON D.CDDIETPAD = P.CDDIETPAD JOIN PRESCDIETAHOR H ON H.CDPRESCDIETA = P.CDPRESCDIETA "
      "WHERE I.CDFILIAL = '0001' AND S.CDFILIAL = '0001' AND S.IDTIPOSERV = 'D' AND S.IDTPSERVHOSP = '1' "
      "AND D.IDFORMDIET = '2'");
  const int start = static_cast<int>(std::lround(night.time_from * 60));
  const int end = static_cast<int>(std::lround(night.time_to * 60));
  const auto first = day_of(night.from), last = day_of(night.to);
  std::vector<Administration> rows;
  while (statement->step()) {
    const auto date = day_of(std::string(statement->column_text(0)));
    const int minute = minute_of(std::string(statement->column_text(1)));
    std::optional<chrono::sys_days> shift;
    if (minute >= start)
      shift = date;
    else if (minute <= end)
      shift = date - chrono::days{1};
    if (!shift || *shift < first || *shift > last) continue;
    rows.push_back({*shift, date, minute, std::string(statement->column_text(2)),
                    std::lround(std::stod(std::string(statement->column_text(3))) * 10)});
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

using NightShift = EngineCase;

TEST_P(NightShift, IsADatesEveningAndTheNextMorningInTimeOrder) {
  for (const char* file : kVariants) {
    const auto definition = bundled_definition(file);
    for (const auto& night : kNights) {
      SCOPED_TRACE(std::string(file) + ", " + night.name);
      const MapFilter filter{night.name, night.from, night.to, "0001", "", "", night.time_from, night.time_to, "S"};
      const auto result = run_map(database_->connection(), definition.main_query(), filter);
      const int date = column_of(result, "DTPRESC"), hours = column_of(result, "HRCONSCONF");
      const int diet = column_of(result, "CDDIETPAD"), volume = column_of(result, "QTVOLUME");
      const int shift = column_of(result, "DTTURNO"), heading = column_of(result, "DSTURNO");
      const int admission = column_of(result, "CDINTERNACAO"), service = column_of(result, "CDSERVFILI");
      ASSERT_TRUE(date >= 0 && hours >= 0 && diet >= 0 && volume >= 0);
      const int start = static_cast<int>(std::lround(night.time_from * 60));

      std::vector<Administration> actual;
      for (const auto& row : result.rows) {
        const auto real_date = day_of(cell(row, date).substr(0, 10));
        const int minute = minute_of(cell(row, hours));
        // The night the row belongs to, by the rule; the statement's own
        // shift date and heading must say the same.
        const auto night_of = minute >= start ? real_date : real_date - chrono::days{1};
        if (shift >= 0) {
          EXPECT_EQ(day_of(cell(row, shift).substr(0, 10)), night_of) << cell(row, date);
        }
        if (heading >= 0) {
          EXPECT_EQ(cell(row, heading),
                    "Noite de " + brazilian(night_of) + " para " + brazilian(night_of + chrono::days{1}));
        }
        actual.push_back(
            {night_of, real_date, minute, cell(row, diet), std::lround(std::stod(cell(row, volume)) * 10)});
      }
      // In time order: by night, then from the start time through midnight,
      // within each admission (a delivery summary: within each service; the
      // preparation summary: over the whole result).
      for (std::size_t i = 1; i < actual.size(); ++i) {
        if (admission >= 0 && cell(result.rows[i], admission) != cell(result.rows[i - 1], admission)) continue;
        if (service >= 0 && cell(result.rows[i], service) != cell(result.rows[i - 1], service)) continue;
        const auto at = [&](std::size_t k) { return std::tuple(actual[k].night, actual[k].date, actual[k].minute); };
        EXPECT_LE(at(i - 1), at(i)) << "row " << i;
      }
      std::sort(actual.begin(), actual.end());
      const auto expected = expected_night_rows(night);
      ASSERT_FALSE(expected.empty());
      EXPECT_TRUE(actual == expected) << actual.size() << " rows, expected " << expected.size();
      // The test only proves something if the shift reaches past midnight.
      EXPECT_TRUE(std::any_of(expected.begin(), expected.end(), [](const auto& r) { return r.date != r.night; }));
      if (night.past_the_end) {
        const auto morning_after = day_of(night.to) + chrono::days{1};
        EXPECT_TRUE(std::any_of(actual.begin(), actual.end(), [&](const auto& r) { return r.date == morning_after; }));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, NightShift, ::testing::ValuesIn(kEngines));

}  // namespace
}  // namespace host::db::testing
