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
#include "server_fixture.h"

namespace host::db::testing {
namespace {

// What the screen's filter fields leave in the report's parameters.
struct MapFilter {
  const char* name;
  CalendarDate from;
  CalendarDate to;
  const char* branch;
  const char* services;  // "" : "Todos" checked
  const char* diets;     // "" : "Todos" checked
  double time_from;      // decimal hours; a blank field gives 0 and 23:59
  double time_to;
  const char* start_after_end;
};

// Test names and failures show the case by its name, not its bytes.
void PrintTo(const MapFilter& filter, std::ostream* out) { *out << filter.name; }

constexpr double midnight = 0;
constexpr double last_minute = 23.98333333;  // 23:59, as the screen converts it

const MapFilter filters[] = {
    {"WholeSampleBlankWindow", {2026, 11, 1}, {2027, 1, 31}, "0001", "", "", midnight, last_minute, "N"},
    {"TwoServices", {2026, 12, 1}, {2026, 12, 31}, "0001", "'UTI01','CLM01'", "", midnight, last_minute, "N"},
    {"ThreeDiets", {2026, 12, 1}, {2026, 12, 31}, "0001", "", "'EP01','NP01','ED01'", midnight, last_minute,
     "N"},
    {"ServicesAndDiets", {2026, 11, 1}, {2027, 1, 31}, "0001", "'UTI01','CLM01'", "'EP01','NP01'", midnight,
     last_minute, "N"},
    {"NightWindow", {2026, 12, 1}, {2026, 12, 31}, "0001", "", "", 22, 6, "S"},
    {"MorningWindowBoundsIncluded", {2026, 12, 1}, {2026, 12, 31}, "0001", "", "", 8.5, 12, "N"},
    // A key holding the separator and quotes must neither match another
    // key nor break the statement on any engine.
    {"QuotedKeyMatchesOnlyItself", {2026, 12, 1}, {2026, 12, 31}, "0001", "'UTI01','X'',''CLM01'", "",
     midnight, last_minute, "N"},
    {"OtherBranch", {2026, 11, 1}, {2027, 1, 31}, "0002", "", "", midnight, last_minute, "N"},
};

TParams screen_parameters(const report::QueryDefinition& query, const MapFilter& filter) {
  TParams params;
  for (const auto& declared : query.params) {
    const auto type = declared.type == report::ParamType::DateTime ? TFieldType::ftDateTime
                      : declared.type == report::ParamType::Float  ? TFieldType::ftFloat
                                                                   : TFieldType::ftString;
    params.CreateParam(declared.name, type, TParamType::ptInput);
  }
  const auto set_text = [&](const char* name, std::string value) {
    if (auto* param = params.FindParam(name)) param->AsString(std::move(value));
  };
  if (auto* param = params.FindParam("P_DTINI")) {
    param->AsDateTime(EncodeDate(filter.from.year, filter.from.month, filter.from.day));
  }
  if (auto* param = params.FindParam("P_DTFIN")) {
    param->AsDateTime(EncodeDate(filter.to.year, filter.to.month, filter.to.day));
  }
  set_text("P_CDFILIAL", filter.branch);
  set_text("P_CDSERVFILI", filter.services);
  set_text("P_TCDSERVFILI", *filter.services == '\0' ? "T" : "");
  set_text("P_CDDIETPAD", filter.diets);
  set_text("P_TCDDIETPAD", *filter.diets == '\0' ? "T" : "");
  if (auto* param = params.FindParam("P_HRCONSCONFINI")) param->AsFloat(filter.time_from);
  if (auto* param = params.FindParam("P_HRCONSCONFFIM")) param->AsFloat(filter.time_to);
  set_text("P_DTINIMAIOR", filter.start_after_end);
  return params;
}

ResultRows run_map(Connection& connection, const report::QueryDefinition& query, const MapFilter& filter) {
  const auto statement = connection.prepare(query.sql_for(connection.engine()));
  bind_params(*statement, screen_parameters(query, filter));
  return read_all(*statement);
}

const report::QueryDefinition& map_query() {
  static const report::ReportDefinition definition =
      report::load_definition(std::filesystem::path(VMQ_REPORTS_DIR) / "VMQ350.json");
  return definition.main_query();
}

Connection& sample_database() {
  static const auto connection = open_connection({.engine = "sqlite", .database = VMQ_SAMPLE_DB});
  return *connection;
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
  for (const char* file : {"VMQ350.1.json", "VMQ350.2.json", "VMQ350.3.json"}) {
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
                         ::testing::Combine(::testing::Values("postgresql", "firebird"),
                                            ::testing::ValuesIn(filters)),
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
