// A cancel while the main query is still inside its first step (the engine
// sorting or counting before any row): the run's progress is asked from
// inside that step, and its "no" ends the run as the user's cancel, with
// nothing written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "report_fixture.h"

namespace report_test {
namespace {

using host::report::save_report;

struct ScreenAbort {};

const char* const kOutputs[] = {"mapa.csv", "mapa.xlsx", "mapa.html", "mapa.pdf"};

class BusyCancel : public ReportTest {
 protected:
  // The report's own rows and columns, behind a count that keeps the first
  // step busy for many seconds: a run that ends early did so by its cancel.
  void make_main_query_slow() {
    auto main = std::find_if(definition_.queries.begin(), definition_.queries.end(),
                             [](const auto& query) { return query.main; });
    ASSERT_NE(main, definition_.queries.end());
    std::string sql = main->sql_for("sqlite");
    while (!sql.empty() && (sql.back() == ';' || std::isspace(static_cast<unsigned char>(sql.back())))) sql.pop_back();
    main->sql = "SELECT m.* FROM (" + sql +
                ") AS m, (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30000000) "
                "SELECT count(*) AS c FROM n) AS slow WHERE slow.c > 0";
    main->engine_sql.clear();
  }
  std::filesystem::path existing(const char* name) {
    const auto file = dir_ / name;
    write_file(file, "previous");
    return file;
  }
  void expect_untouched(const std::filesystem::path& file) {
    EXPECT_EQ(read_file(file), "previous");
    std::vector<std::string> expected{file.filename().string(), "fixture-0.db"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir_.names(), expected) << "temporary file left behind";
  }
};

TEST_F(BusyCancel, NoFromProgressInsideTheFirstStepCancelsTheRun) {
  make_main_query_slow();
  for (const char* name : kOutputs) {
    SCOPED_TRACE(name);
    const auto file = existing(name);
    auto run = context();
    std::vector<std::int64_t> counts;
    run.progress = [&](std::int64_t rows) {
      counts.push_back(rows);
      return false;
    };
    run.page_progress = [](int, int) -> bool {
      ADD_FAILURE() << "paginated a cancelled run";
      return false;
    };
    EXPECT_THROW(save_report(definition_, run, file), host::report::RunCancelled);
    // Asked once, before any row was read, and not again after its "no".
    EXPECT_EQ(counts, std::vector<std::int64_t>{0});
    expect_untouched(file);
    std::filesystem::remove(file);
  }
}

TEST_F(BusyCancel, AnExceptionOfProgressInsideTheStepPassesThroughUnchanged) {
  make_main_query_slow();
  const auto file = existing("mapa.csv");
  auto run = context();
  run.progress = [](std::int64_t) -> bool { throw ScreenAbort{}; };
  EXPECT_THROW(save_report(definition_, run, file), ScreenAbort);
  expect_untouched(file);
}

TEST_F(BusyCancel, YesFromProgressLetsAQuickRunFinishWithItsRows) {
  // The same report without the slow count: a progress that always agrees
  // changes nothing, whether or not a step was long enough to ask it.
  const auto file = dir_ / "mapa.csv";
  auto plain = context();
  save_report(definition_, plain, dir_ / "plain.csv");
  auto run = context();
  run.progress = [](std::int64_t) { return true; };
  save_report(definition_, run, file);
  EXPECT_EQ(read_file(file), read_file(dir_ / "plain.csv"));
}

}  // namespace
}  // namespace report_test
