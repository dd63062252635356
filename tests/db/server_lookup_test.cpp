// The screen's four lookup statements, as the screen stores them, on a real
// server through the query component: the rows its search dialogs and the
// report header show.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "host/db/data_module.h"
#include "host/db/query.h"
#include "server_fixture.h"

namespace host::db::testing {
namespace {

using Rows = std::vector<std::pair<std::string, std::string>>;

// Both texts the component chooses from get the statement, so each engine
// runs the one it would run in the screen.
void set_statement(TADOIBQuery& query, std::initializer_list<const char*> lines) {
  for (const char* line : lines) {
    query.SQL.Add(line);
    query.SQL_IB.Add(line);
  }
}

// Takes the first two columns of an open query, code and name. A null becomes "(null)", so it
// shows up as a mismatch in the expected list instead of passing for an empty text.
Rows rows_of(TADOIBQuery& query) {
  Rows rows;
  const TDataSet& data = query.Query();
  for (int row = 0; row < data.RecordCount(); ++row) {
    rows.emplace_back(data.Value(row, 0).value_or("(null)"), data.Value(row, 1).value_or("(null)"));
  }
  return rows;
}

// The parameter is the engine's name. Each case gets its own fixture object, hence its own module
// and connection.
class ServerLookups : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const auto settings = server_settings(GetParam());
    // A skip in SetUp also keeps the test body from running, so the bodies can count on a
    // connected module.
    if (!settings) GTEST_SKIP() << server_variable(GetParam()) << " is not set";
    module.Connect(*settings);
  }

  // Points the query at this test's module rather than the process-wide one.
  void attach(TADOIBQuery& query) {
    query.ADOConnection = &module.adcGeral;
    query.DataBase = &module.dtbGeral;
    query.Transaction = &module.ibtGeral;
  }

  // Outlives the queries, which are locals of the test bodies and point into it.
  TdtmDBGeral module;
};

TEST_P(ServerLookups, BranchSearchListsEveryBranch) {
  TADOIBQuery query("qryFilial");
  attach(query);
  set_statement(query, {"SELECT", "   CDFILIAL,", "   NMFILIAL", "FROM", "   FILIAL"});
  // The blank last line goes into SQL alone; SQL_IB stays without it.
  query.SQL.Add(" ");
  query.Open();
  Rows rows = rows_of(query);
  // Pairs sort by code first, and digits come before letters, which puts A001 last.
  std::sort(rows.begin(), rows.end());  // the statement asks for no order
  EXPECT_EQ(rows, (Rows{{"0001", "Hospital Central"},
                        {"0002", "Unidade Norte"},
                        {"0003", "Unidade Sul - São Cristóvão"},
                        {"A001", "Anexo Ambulatorial Ipê"}}));
}

// Opens the same query twice with different codes, to show that the parameter is read anew at each
// opening and that a code without a branch gives no rows.
TEST_P(ServerLookups, BranchOfTheHeaderFollowsTheTypedCode) {
  TADOIBQuery query("qryAuxFilial");
  attach(query);
  set_statement(query,
                {"SELECT", "   CDFILIAL,", "   NMFILIAL", "FROM", "   FILIAL", "WHERE", "   CDFILIAL = :P_CDFILIAL"});
  query.SQL.Add(" ");
  query.DeclareParam("P_CDFILIAL", TFieldType::ftString, TParamType::ptUnknown);
  std::string typed = "0003";
  // Captures `typed` by reference: the handler binds what the variable holds when Open runs, not
  // what it held here. That is how the later change to "0009" reaches the statement without
  // touching the query.
  query.BeforeOpen = [&](TDataSet&) { query.ParamByName("P_CDFILIAL").AsString(typed); };
  query.Open();
  EXPECT_EQ(rows_of(query), (Rows{{"0003", "Unidade Sul - São Cristóvão"}}));
  typed = "0009";
  // Opened again with no Close between. The empty result shows that the row of "0003" was not
  // kept.
  query.Open();
  EXPECT_EQ(rows_of(query), Rows{});
}

// Three conditions narrow the list: the bound branch and two fixed codes in the text. The rows are
// compared unsorted, so the server's ORDER BY is tested along with the selection.
TEST_P(ServerLookups, ServiceSearchListsTheBranchsInpatientServicesByCode) {
  TADOIBQuery query("qryServico");
  attach(query);
  set_statement(query, {"SELECT", "   CDSERVFILI,", "   NMSERVICO", "FROM", "   SERVICO", "WHERE",
                        "   (CDFILIAL     = :P_CDFILIAL) AND", "   (IDTIPOSERV   = 'D')         AND",
                        "   (IDTPSERVHOSP = '1')", "ORDER BY", "   CDSERVFILI"});
  query.DeclareParam("P_CDFILIAL", TFieldType::ftString, TParamType::ptUnknown);
  query.BeforeOpen = [&](TDataSet&) { query.ParamByName("P_CDFILIAL").AsString("0001"); };
  query.Open();
  // The accented names are compared byte for byte, so both servers' texts must arrive in the
  // encoding of this source.
  EXPECT_EQ(rows_of(query), (Rows{{"CIR01", "Clínica Cirúrgica"},
                                  {"CLM01", "Clínica Médica"},
                                  {"NEO01", "UTI Neonatal"},
                                  {"ONC01", "Oncologia"},
                                  {"UTI01", "UTI Adulto"},
                                  {"UTI02", "UTI Pediátrica"}}));
}

// This statement has no parameter, so it needs neither a declaration nor a BeforeOpen handler. As
// with the services, the expected order is the server's own, by code.
TEST_P(ServerLookups, DietSearchListsTheEnteralAndParenteralDietsByCode) {
  TADOIBQuery query("qryDieta");
  attach(query);
  set_statement(query, {"SELECT", "   CDDIETPAD,", "   DSDIETPAD", "FROM", "   DIETPADR", "WHERE",
                        "   IDFORMDIET = '2'", "ORDER BY", "   CDDIETPAD"});
  query.SQL.Add(" ");
  query.Open();
  EXPECT_EQ(rows_of(query), (Rows{{"ED01", "Dieta enteral para diabéticos"},
                                  {"EF01", "Dieta enteral com fibras"},
                                  {"EH01", "Dieta enteral hipercalórica"},
                                  {"EO01", "Dieta enteral oligomérica"},
                                  {"EP01", "Dieta enteral polimérica padrão"},
                                  {"EP02", "Dieta enteral polimérica hiperproteica"},
                                  {"ER01", "Dieta enteral para nefropatas"},
                                  {"NP01", "Nutrição parenteral total - adulto"},
                                  {"NP02", "Nutrição parenteral total - pediátrica"},
                                  {"NP03", "Nutrição parenteral periférica"}}));
}

// Test names may hold only letters and digits here, so the engine gets a fixed spelling. Whatever
// is not firebird is named PostgreSql, which fits just the two values listed below; another engine
// would need its own branch, or two cases would share a name.
std::string engine_name(const ::testing::TestParamInfo<std::string>& engine) {
  return engine.param == "firebird" ? "Firebird" : "PostgreSql";
}

// Four tests on two engines make eight cases, and an engine whose variable is unset skips its
// four.
INSTANTIATE_TEST_SUITE_P(Engines, ServerLookups, ::testing::Values("postgresql", "firebird"), engine_name);

}  // namespace
}  // namespace host::db::testing
