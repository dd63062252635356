// The map's main query on a real server gives the rows the bundled SQLite
// database gives for the same filters, in the same order: each engine runs
// its own form of the statement from the report definition, bound the way
// the screen binds it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <string>
#include <string_view>

#include "host/db/date_time.h"
#include "host/db/driver.h"
#include "host/db/params.h"
#include "host/report/engine/report_definition.h"
#include "screen_filter.h"
#include "server_fixture.h"

namespace host::db::testing {
namespace {

const MapFilter filters[] = {
    {"WholeSampleBlankWindow", {2026, 11, 1}, {2027, 1, 31}, "0001", "", "", midnight, last_minute, "N"},
    {"TwoServices", {2026, 12, 1}, {2026, 12, 31}, "0001", "'UTI01','CLM01'", "", midnight, last_minute, "N"},
    {"ThreeDiets", {2026, 12, 1}, {2026, 12, 31}, "0001", "", "'EP01','NP01','ED01'", midnight, last_minute, "N"},
    {"ServicesAndDiets",
     {2026, 11, 1},
     {2027, 1, 31},
     "0001",
     "'UTI01','CLM01'",
     "'EP01','NP01'",
     midnight,
     last_minute,
     "N"},
    {"NightWindow", {2026, 12, 1}, {2026, 12, 31}, "0001", "", "", 22, 6, "S"},
    {"NightsAcrossTheYearsEnd", {2026, 12, 30}, {2026, 12, 31}, "0001", "", "", 23.5, 5.66666667, "S"},
    {"MorningWindowBoundsIncluded", {2026, 12, 1}, {2026, 12, 31}, "0001", "", "", 8.5, 12, "N"},
    // A key holding the separator and quotes must neither match another
    // key nor break the statement on any engine.
    {"QuotedKeyMatchesOnlyItself",
     {2026, 12, 1},
     {2026, 12, 31},
     "0001",
     "'UTI01','X'',''CLM01'",
     "",
     midnight,
     last_minute,
     "N"},
    {"OtherBranch", {2026, 11, 1}, {2027, 1, 31}, "0002", "", "", midnight, last_minute, "N"},
};

const report::QueryDefinition& map_query() {
  static const report::ReportDefinition definition =
      report::load_definition(std::filesystem::path(VMQ_REPORTS_DIR) / "VMQ350.json");
  return definition.main_query();
}

class ServerMap : public ::testing::TestWithParam<std::tuple<std::string, MapFilter>> {};

TEST_P(ServerMap, GivesTheRowsOfTheSampleDatabase) {
  const auto& [engine, filter] = GetParam();
  const auto settings = server_settings(engine);
  if (!settings) GTEST_SKIP() << server_variable(engine) << " is not set";
  const auto server = open_connection(*settings);

  const ResultRows expected = run_map(sample_database(), map_query(), filter);
  ASSERT_FALSE(expected.rows.empty()) << "the filter selects nothing in the sample: it would prove nothing";
  const ResultRows actual = run_map(*server, map_query(), filter);
  EXPECT_EQ(first_difference(expected, actual), "");
}

// The bundled variants (the preparation summary, the labels) select what the
// map selects: their own statements for each engine agree with SQLite too.
TEST_P(ServerMap, VariantsGiveTheRowsOfTheSampleDatabase) {
  const auto& [engine, filter] = GetParam();
  const auto settings = server_settings(engine);
  if (!settings) GTEST_SKIP() << server_variable(engine) << " is not set";
  const auto server = open_connection(*settings);
  for (const char* file : {"VMQ350.1.json", "VMQ350.2.json", "VMQ350.3.json", "VMQ350.4.json", "VMQ350.5.json"}) {
    SCOPED_TRACE(file);
    const auto definition = report::load_definition(std::filesystem::path(VMQ_REPORTS_DIR) / file);
    const ResultRows expected = run_map(sample_database(), definition.main_query(), filter);
    ASSERT_FALSE(expected.rows.empty());
    EXPECT_EQ(first_difference(expected, run_map(*server, definition.main_query(), filter)), "");
  }
}

std::string case_name(const ::testing::TestParamInfo<ServerMap::ParamType>& info) {
  return (std::get<0>(info.param) == "firebird" ? "Firebird_" : "PostgreSql_") +
         std::string(std::get<1>(info.param).name);
}

INSTANTIATE_TEST_SUITE_P(Filters, ServerMap,
                         ::testing::Combine(::testing::Values("postgresql", "firebird"), ::testing::ValuesIn(filters)),
                         case_name);

// A selection list of any length selects exactly its codes: the real
// services of the branch come last, behind thousands of codes no service
// has, so a list cut anywhere would lose them.
class LongSelection : public ::testing::TestWithParam<std::tuple<std::string, int>> {};

std::string long_list(int codes, const std::vector<std::string>& real) {
  std::string list;
  for (int i = 0; i < codes - static_cast<int>(real.size()); ++i) {
    list += (list.empty() ? "'" : ",'") + ("NADA" + std::to_string(100000 + i)) + "'";
  }
  for (const auto& code : real) list += (list.empty() ? "'" : ",'") + code + "'";
  return list;
}

TEST_P(LongSelection, SelectsEveryChosenCodeAsSqliteDoes) {
  const auto& [engine, codes] = GetParam();
  const auto settings = server_settings(engine);
  if (!settings) GTEST_SKIP() << server_variable(engine) << " is not set";
  const auto server = open_connection(*settings);
  std::vector<std::string> services;
  {
    const auto statement = sample_database().prepare("SELECT DISTINCT CDSERVFILI FROM SERVICO ORDER BY 1");
    while (statement->step()) services.emplace_back(statement->column_text(0));
  }
  ASSERT_GT(services.size(), 1u);
  const std::string list = long_list(codes, services);
  ASSERT_GT(list.size(), 4000u);
  MapFilter filter = filters[0];
  filter.name = "LongList";
  filter.services = list.c_str();
  const ResultRows expected = run_map(sample_database(), map_query(), filter);
  ASSERT_FALSE(expected.rows.empty());
  const ResultRows actual = run_map(*server, map_query(), filter);
  EXPECT_EQ(expected.rows.size(), actual.rows.size());
  EXPECT_EQ(first_difference(expected, actual), "");
}

std::string long_selection_name(const ::testing::TestParamInfo<LongSelection::ParamType>& param) {
  return (std::get<0>(param.param) == "firebird" ? "Firebird_" : "PostgreSql_") +
         std::to_string(std::get<1>(param.param));
}

INSTANTIATE_TEST_SUITE_P(Codes, LongSelection,
                         ::testing::Combine(::testing::Values("postgresql", "firebird"), ::testing::Values(600, 5000)),
                         long_selection_name);

// The quoted key case is only worth its name if SQLite itself keeps to the
// one listed service.
TEST(SampleMap, QuotedKeySelectsOnlyTheServiceListedWhole) {
  const auto quoted = std::find_if(std::begin(filters), std::end(filters), [](const MapFilter& filter) {
    return std::string_view(filter.name) == "QuotedKeyMatchesOnlyItself";
  });
  ASSERT_NE(quoted, std::end(filters));
  const ResultRows rows = run_map(sample_database(), map_query(), *quoted);
  ASSERT_FALSE(rows.rows.empty());
  for (const auto& row : rows.rows) EXPECT_EQ(row.at(0), "UTI01");
}

}  // namespace
}  // namespace host::db::testing
