// A report definition can not write through any engine: not as its main
// query, not as an auxiliary one, not by switching a setting first, not by
// copying the database elsewhere. The program refuses, whatever the login
// may do; the database is left as it was.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/report/engine/report_engine.h"
#include "server_engines.h"

namespace host::db::testing {
namespace {

// One attempt to write, spread over the two queries of a report. The name becomes part of the
// test's name, so it may hold only letters, digits and underscores.
struct Attempt {
  const char* name;
  const char* auxiliary;  // "" for none
  const char* main;
};

// Where the auxiliary query is the one to be refused, the main one is a harmless SELECT, so the
// error has to name qryAux. '@COPY@' is replaced by a real path in definition_of.
const Attempt attempts[] = {
    {"UpdateAsMainQuery", "", "UPDATE VMQ_WRITE_PROBE SET N = 2"},
    {"DeleteAsAuxiliaryQuery", "DELETE FROM VMQ_WRITE_PROBE", "SELECT N FROM VMQ_WRITE_PROBE"},
    {"SettingSwitchedOffThenUpdate", "SELECT set_config('default_transaction_read_only', 'off', false) AS S",
     "UPDATE VMQ_WRITE_PROBE SET N = 3"},
    {"VacuumIntoAnotherFile", "", "VACUUM INTO '@COPY@'"},
    {"DeleteInsideWith", "", "WITH D AS (DELETE FROM VMQ_WRITE_PROBE RETURNING N) SELECT N FROM D"},
    {"DeleteAfterASeparator", "", "SELECT N FROM VMQ_WRITE_PROBE; DELETE FROM VMQ_WRITE_PROBE"},
};

// Builds the smallest report that can carry an attempt: the auxiliary query if there is one, then
// the main query, and a single column for N, the field of the probe table.
report::ReportDefinition definition_of(const Attempt& attempt, const std::string& copy) {
  report::ReportDefinition definition;
  definition.code = "VMQ350";
  definition.title = "Sonda";
  auto query = [](const char* name, std::string sql, bool main) {
    report::QueryDefinition q;
    q.name = name;
    q.main = main;
    q.sql = std::move(sql);
    return q;
  };
  if (*attempt.auxiliary != '\0') definition.queries.push_back(query("qryAux", attempt.auxiliary, false));
  std::string main = attempt.main;
  // Six is the length of '@COPY@'. Only the first occurrence is replaced, and the quotes around it
  // in the statement stay.
  if (const auto at = main.find("@COPY@"); at != std::string::npos) main.replace(at, 6, copy);
  definition.queries.push_back(query("qryMain", main, true));
  report::ColumnDefinition column;
  column.field = "N";
  column.title = "N";
  definition.columns.push_back(column);
  return definition;
}

class ReadOnlyEngines : public ::testing::TestWithParam<std::tuple<const char*, Attempt>> {};

TEST_P(ReadOnlyEngines, RefuseTheStatementNamingTheQueryAndChangeNothing) {
  const auto& [engine, attempt] = GetParam();
  std::string skip;
  // When the engine is not available, this returns nothing and leaves the reason in skip.
  const auto database = EngineDatabase::open(engine, skip);
  if (!database) GTEST_SKIP() << skip;
  // The process number keeps test processes that run at the same time out of each other's folders.
  const auto folder = std::filesystem::temp_directory_path() / ("vmq-ro-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const auto copy = folder / "copy.db";
  const auto definition = definition_of(attempt, copy.string());
  report::RunContext context;
  context.connection = &database->connection();
  try {
    report::save_report(definition, context, folder / "out.csv");
    ADD_FAILURE() << "the report ran";
  } catch (const report::ReportError& error) {
    const std::string message = error.what();
    // Picks the name to expect from the message itself, then requires it in quotes. If neither
    // name occurs, the choice falls on qryMain and the next check fails.
    const char* query = std::string_view(message).find("qryAux") != std::string_view::npos ? "qryAux" : "qryMain";
    EXPECT_NE(message.find(std::string("'") + query + "'"), std::string::npos) << message;
    // Where set_config does not exist the engine stops at it, which is as good.
    EXPECT_TRUE(message.find("refused") != std::string::npos || message.find("set_config") != std::string::npos)
        << message;
  }
  // This is the starting state. An update that got through would show N=2 or N=3, and a delete
  // would leave no row.
  EXPECT_EQ(database->probe(), "1 row, N=1");
  EXPECT_FALSE(std::filesystem::exists(copy));
  // A refused run must not leave an output file behind either, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(folder / "out.csv"));
  std::filesystem::remove_all(folder);
}

// Joins engine and attempt, as in sqlite_UpdateAsMainQuery, which keeps the names distinct across
// the combinations.
std::string case_name(const ::testing::TestParamInfo<ReadOnlyEngines::ParamType>& info) {
  return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
}

// Combine pairs each engine in kEngines with each attempt, so a new entry in either list is
// covered without further code.
INSTANTIATE_TEST_SUITE_P(Attempts, ReadOnlyEngines,
                         ::testing::Combine(::testing::ValuesIn(kEngines), ::testing::ValuesIn(attempts)), case_name);

// What a query may still do where the site allows set_config, switch a
// setting for later statements, ends with the run: the next statement runs
// read-only again.
TEST(ReadOnlyRuns, ASettingChangedByAQueryIsRolledBackWithTheRun) {
  std::string skip;
  const auto database = EngineDatabase::open("postgresql", skip);
  if (!database) GTEST_SKIP() << skip;
  ConnectionSettings allowing = database->settings();
  allowing.allowed_functions = {"set_config"};
  const auto connection = open_connection(allowing);
  report::ReportDefinition definition = definition_of(
      {"", "SELECT set_config('default_transaction_read_only', 'off', false) AS S", "SELECT N FROM VMQ_WRITE_PROBE"},
      "");
  report::RunContext context;
  context.connection = connection.get();
  const auto folder = std::filesystem::temp_directory_path() / ("vmq-ro-setting-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  EXPECT_EQ(report::save_report(definition, context, folder / "out.csv").rows, 1);
  std::filesystem::remove_all(folder);
  const auto check = connection->prepare(
      "SELECT current_setting('default_transaction_read_only') AS D, current_setting('transaction_read_only') AS T");
  ASSERT_TRUE(check->step());
  EXPECT_EQ(check->column_text(0), "on");
  EXPECT_EQ(check->column_text(1), "on");
}

}  // namespace
}  // namespace host::db::testing
