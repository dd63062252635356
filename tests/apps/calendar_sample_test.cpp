// The bundled sample follows the calendar: a copy moved as a whole to the
// month asked for, and the program's default database shows rows in the
// month it runs in, whatever that month is.
#include "apps/calendar_sample.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "run_host.h"

namespace {

namespace fs = std::filesystem;
using app::CalendarMonth;

struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};

// A connection to `moved` with the bundled sample attached as "sample".
std::unique_ptr<sqlite3, CloseDatabase> open_pair(const fs::path& moved) {
  sqlite3* raw = nullptr;
  EXPECT_EQ(sqlite3_open_v2(moved.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::unique_ptr<sqlite3, CloseDatabase> db(raw);
  const auto attach = "ATTACH DATABASE '" + std::string(VMQ_TEST_SAMPLE_DB) + "' AS sample";
  EXPECT_EQ(sqlite3_exec(db.get(), attach.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db.get());
  return db;
}

std::string text_of(sqlite3* db, const std::string& sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
    return std::string("error: ") + sqlite3_errmsg(db);
  std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> statement(raw, &sqlite3_finalize);
  if (sqlite3_step(raw) != SQLITE_ROW) return "no row";
  const auto* text = sqlite3_column_text(raw, 0);
  return text == nullptr ? "null" : reinterpret_cast<const char*>(text);
}

std::string two_digits(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

TEST(CalendarSample, MovesEveryDateByTheSameDaysToTheMonthAsked) {
  const struct {
    CalendarMonth month;
    const char* first_day;
    const char* last_day;
  } cases[] = {
      {{2026, 12}, "2026-12-01", "2026-12-31"},  // the month it was written around: unchanged
      {{2027, 2}, "2027-02-01", "2027-02-28"},
      {{2028, 2}, "2028-02-01", "2028-02-29"},  // a leap day
      {{2031, 6}, "2031-06-01", "2031-06-30"},
      {{2026, 3}, "2026-03-01", "2026-03-31"},  // before the sample was written
      {{2099, 12}, "2099-12-01", "2099-12-31"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.month.year) + "-" + two_digits(c.month.month));
    apps_test::ScratchDir dir;
    const auto moved = dir.path() / "sample.db";
    const long days = app::shift_sample_database(VMQ_TEST_SAMPLE_DB, moved, c.month);
    EXPECT_EQ(days == 0, c.month == (CalendarMonth{2026, 12}));
    EXPECT_EQ(fs::directory_iterator(dir.path())->path(), moved) << "only the copy is left";
    const auto db = open_pair(moved);
    // The same rows, each date moved by the same number of days.
    for (const char* table : {"FILIAL", "SERVICO", "DIETPADR", "PACIENTE", "INTERNACAO", "PRESCDIETA", "PRESCDIETAHOR",
                              "OPERADOR_FILIAL", "OPERADOR_LOGIN"}) {
      EXPECT_EQ(text_of(db.get(), std::string("SELECT COUNT(*) FROM main.") + table),
                text_of(db.get(), std::string("SELECT COUNT(*) FROM sample.") + table))
          << table;
    }
    EXPECT_EQ(text_of(db.get(),
                      "SELECT COUNT(*) FROM main.PRESCDIETA M JOIN sample.PRESCDIETA S USING (CDPRESCDIETA) "
                      "WHERE julianday(M.DTPRESC) - julianday(S.DTPRESC) = " +
                          std::to_string(days) + " AND M.CDINTERNACAO = S.CDINTERNACAO AND M.CDDIETPAD = S.CDDIETPAD"),
              text_of(db.get(), "SELECT COUNT(*) FROM sample.PRESCDIETA"));
    EXPECT_EQ(text_of(db.get(),
                      "SELECT COUNT(*) FROM main.INTERNACAO M JOIN sample.INTERNACAO S USING (CDINTERNACAO) "
                      "WHERE julianday(M.DTINTERNACAO) - julianday(S.DTINTERNACAO) = " +
                          std::to_string(days) + " AND M.CDPACIENTE = S.CDPACIENTE"),
              text_of(db.get(), "SELECT COUNT(*) FROM sample.INTERNACAO"));
    // Dates keep the form the queries compare, and the whole month has
    // prescriptions from its first day to its last.
    EXPECT_EQ(text_of(db.get(),
                      "SELECT COUNT(*) FROM main.PRESCDIETA WHERE DTPRESC NOT GLOB "
                      "'[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'"),
              "0");
    EXPECT_NE(
        text_of(db.get(), std::string("SELECT COUNT(*) FROM main.PRESCDIETA WHERE DTPRESC = '") + c.first_day + "'"),
        "0");
    EXPECT_NE(
        text_of(db.get(), std::string("SELECT COUNT(*) FROM main.PRESCDIETA WHERE DTPRESC = '") + c.last_day + "'"),
        "0");
  }
}

TEST(CalendarSample, AFailedCopyLeavesNothing) {
  apps_test::ScratchDir dir;
  const auto not_a_database = dir.path() / "notes.db";
  std::ofstream(not_a_database) << "not a database, long enough to be read as a header of one............";
  EXPECT_THROW(app::shift_sample_database(not_a_database, dir.path() / "out.db", {2028, 2}), std::runtime_error);
  EXPECT_THROW(app::shift_sample_database(dir.path() / "missing.db", dir.path() / "out2.db", {2028, 2}),
               std::runtime_error);
  EXPECT_THROW(app::shift_sample_database(VMQ_TEST_SAMPLE_DB, dir.path() / "no" / "such" / "out.db", {2028, 2}),
               std::runtime_error);
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.path())) ++entries;
  EXPECT_EQ(entries, 1u) << "only the file the case made";
}

TEST(CalendarSample, TheDefaultDatabaseShowsRowsInTheMonthTheProgramRunsIn) {
  // The month of the test's own clock, which the program shares (a
  // faketime run moves both).
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  const int year = local.tm_year + 1900, month = local.tm_mon + 1;
  std::tm next{};
  next.tm_year = local.tm_year;
  next.tm_mon = local.tm_mon + 1;
  next.tm_mday = 0;  // the last day of this month
  ::mktime(&next);
  const auto from = "01/" + two_digits(month) + "/" + std::to_string(year);
  const auto to = two_digits(next.tm_mday) + "/" + two_digits(month) + "/" + std::to_string(year);

  apps_test::ScratchDir dir;
  apps_test::RunExtras bundled;
  bundled.bundled_database = true;
  bundled.environment = {"TMPDIR=" + dir.path().string()};
  const auto out = dir.path() / "mapa.csv";
  const auto run = apps_test::run_host_with({"report", "--from", from, "--to", to, "--out", out.string()}, bundled);
  ASSERT_EQ(run.status, 0) << run.err;
  std::ifstream csv(out);
  std::size_t lines = 0;
  for (std::string line; std::getline(csv, line);) ++lines;
  EXPECT_GT(lines, 100u) << "a header and the month's administrations";
  // Its private copy goes with the process.
  for (const auto& entry : fs::directory_iterator(dir.path()))
    EXPECT_EQ(entry.path().filename().string().rfind("vmq35000-sample-", 0), std::string::npos) << entry.path();

  // The file named by --db is read as it is: its own fixed dates.
  const auto fixed = dir.path() / "fixed.csv";
  const auto named = apps_test::run_host(
      {"report", "--db", VMQ_TEST_SAMPLE_DB, "--from", "01/12/2026", "--to", "31/12/2026", "--out", fixed.string()});
  ASSERT_EQ(named.status, 0) << named.err;
  std::ifstream fixed_csv(fixed);
  lines = 0;
  for (std::string line; std::getline(fixed_csv, line);) ++lines;
  EXPECT_GT(lines, 100u);
}

}  // namespace
