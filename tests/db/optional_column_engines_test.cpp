// Columns a site's database may lack, on every engine: the engine's own
// answer that a column or table is not there reads as absent, a refusal to
// read it does not, and a run over a statement reading an absent column
// gives nulls in its place, on PostgreSQL inside the run's transaction too.
#include <gtest/gtest.h>

#include <QJsonDocument>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "host/report/engine/optional_columns.h"
#include "host/report/engine/report_engine.h"
#include "server_engines.h"
#include "server_fixture.h"

namespace host::db::testing {
namespace {

report::OptionalColumn column(const char* table, const char* name, const char* alias = "",
                              const char* type = "CHAR(1)") {
  report::OptionalColumn column;
  column.table = table;
  column.column = name;
  column.alias = alias;
  column.type = type;
  return column;
}

class OptionalColumnEngines : public ::testing::TestWithParam<const char*> {};

TEST_P(OptionalColumnEngines, AColumnOrTableTheDatabaseLacksIsAbsentAndTheRestPresent) {
  std::string skip;
  const auto database = EngineDatabase::open(GetParam(), skip);
  if (!database) GTEST_SKIP() << skip;
  struct Case {
    report::OptionalColumn column;
    bool present;
  };
  const Case cases[] = {
      {column("PRESCDIETA", "IDVIAINFUSAO"), true},
      {column("DIETPADR", "QTOSMOLARIDADE"), true},
      {column("PRESCDIETA", "QTNAOEXISTE"), false},
      {column("VMQ_NAO_EXISTE", "IDVIAINFUSAO"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column.table + "." + c.column.column);
    EXPECT_EQ(report::database_has_column(database->connection(), c.column), c.present);
  }
}

TEST_P(OptionalColumnEngines, ARunReadsNullsForTheColumnsTheDatabaseLacks) {
  std::string skip;
  const auto database = EngineDatabase::open(GetParam(), skip);
  if (!database) GTEST_SKIP() << skip;
  const auto definition = report::definition_from_json(QJsonDocument::fromJson(R"json({
    "code": "VMQ350", "title": "Colunas opcionais",
    "queries": [{"name": "qryMain", "main": true,
      "sql": "SELECT P.CDPRESCDIETA, P.IDVIAINFUSAO AS IDVIAINFUSAO, P.QTNAOEXISTE AS QTNAOEXISTE, D.QTOSMOLARIDADE AS QTOSMOLARIDADE FROM PRESCDIETA P JOIN DIETPADR D ON D.CDDIETPAD = P.CDDIETPAD WHERE P.CDPRESCDIETA = 35",
      "optional_columns": [
        {"table": "PRESCDIETA", "column": "IDVIAINFUSAO", "alias": "P", "type": "CHAR(1)"},
        {"table": "PRESCDIETA", "column": "QTNAOEXISTE", "alias": "P", "type": "NUMERIC(6,1)"},
        {"table": "DIETPADR", "column": "QTOSMOLARIDADE", "alias": "D", "type": "NUMERIC(6,1)"}]}],
    "columns": [{"field": "CDPRESCDIETA", "title": "N"}, {"field": "IDVIAINFUSAO", "title": "Via"},
      {"field": "QTNAOEXISTE", "title": "X", "format": "number", "null_text": "nulo"},
      {"field": "QTOSMOLARIDADE", "title": "Osm", "format": "number", "decimals": 0}]
  })json")
                                                           .object(),
                                                       "in memory");
  const auto folder = std::filesystem::temp_directory_path() / ("vmq-optional-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  report::RunContext context;
  context.connection = &database->connection();
  report::save_report(definition, context, folder / "out.csv");
  std::ifstream in(folder / "out.csv", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  std::filesystem::remove_all(folder);
  EXPECT_NE(text.str().find("\n35;C;nulo;1450"), std::string::npos) << text.str();
}

INSTANTIATE_TEST_SUITE_P(Engines, OptionalColumnEngines, ::testing::ValuesIn(kEngines));

// A login that may not read a table does not learn that its column is
// absent: the run stops with the engine's reason rather than print labels
// without what the site's data holds.
TEST(OptionalColumnRights, ATableTheLoginMayNotReadIsNotTakenForAMissingColumn) {
  for (const auto& [engine, variable] :
       {std::pair{"postgresql", "VMQ_TEST_PG_NOGRANT_DSN"}, std::pair{"firebird", "VMQ_TEST_FB_NOGRANT_DSN"}}) {
    SCOPED_TRACE(engine);
    const auto settings = server_settings_from(engine, variable);
    if (!settings) GTEST_SKIP() << variable << " is not set";
    const auto connection = open_connection(*settings);
    EXPECT_THROW((void)report::database_has_column(*connection, column("OPERADOR_LOGIN", "CDOPERADOR")), DatabaseError);
    EXPECT_TRUE(report::database_has_column(*connection, column("PRESCDIETA", "IDVIAINFUSAO")));
  }
}

}  // namespace
}  // namespace host::db::testing
