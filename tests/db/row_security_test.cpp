// The packaged PostgreSQL row-level security: a login whose operator may
// use branch 0001 only, granted or owning the tables, reads no row of another branch's admissions, their
// patients, prescriptions or times, whatever its statement asks for. The
// same statements on the unrestricted copy (the test login, every branch)
// give the rows the policies hold back. Runs when tools/test_servers.sh
// made both (VMQ_TEST_PG_RLS_DSN and VMQ_TEST_PG_DSN).
#include <gtest/gtest.h>

#include <string>

#include "server_fixture.h"

namespace host::db::testing {
namespace {

std::string count(Connection& connection, const std::string& sql) {
  auto statement = connection.prepare(sql);
  EXPECT_TRUE(statement->step()) << sql;
  return std::string(statement->column_text(0));
}

// The tables' owner is held as well (FORCE ROW LEVEL SECURITY): the copy's
// tables belong to an ordinary login whose operator has branch 0001 only.
class RowSecurity : public ::testing::TestWithParam<const char*> {};

TEST_P(RowSecurity, ALoginSeesOnlyTheRowsOfItsOperatorsBranches) {
  const auto restricted_settings = server_settings_from("postgresql", GetParam());
  const auto full_settings = server_settings("postgresql");
  if (!restricted_settings || !full_settings) GTEST_SKIP() << GetParam() << " and VMQ_TEST_PG_DSN are not both set";
  const auto restricted = open_connection(*restricted_settings);
  const auto full = open_connection(*full_settings);

  struct Case {
    const char* what;
    std::string asked;       // what a hand-written definition could ask for
    std::string of_branch1;  // the rows of branch 0001 alone, on the full copy
  };
  const std::string branch1 = "SELECT CDINTERNACAO FROM INTERNACAO WHERE CDFILIAL = '0001'";
  const Case cases[] = {
      {"admissions of branch 0003", "SELECT COUNT(*) FROM INTERNACAO WHERE CDFILIAL = '0003'", "SELECT 0"},
      {"every admission", "SELECT COUNT(*) FROM INTERNACAO", "SELECT COUNT(*) FROM INTERNACAO WHERE CDFILIAL = '0001'"},
      {"every patient", "SELECT COUNT(*) FROM PACIENTE",
       "SELECT COUNT(DISTINCT CDPACIENTE) FROM INTERNACAO WHERE CDFILIAL = '0001'"},
      {"every prescription", "SELECT COUNT(*) FROM PRESCDIETA",
       "SELECT COUNT(*) FROM PRESCDIETA WHERE CDINTERNACAO IN (" + branch1 + ")"},
      {"every administration time", "SELECT COUNT(*) FROM PRESCDIETAHOR",
       "SELECT COUNT(*) FROM PRESCDIETAHOR H JOIN PRESCDIETA P ON P.CDPRESCDIETA = H.CDPRESCDIETA "
       "WHERE P.CDINTERNACAO IN (" +
           branch1 + ")"},
      {"branch 0003's prescriptions joined by hand",
       "SELECT COUNT(*) FROM PRESCDIETA P JOIN INTERNACAO I ON I.CDINTERNACAO = P.CDINTERNACAO "
       "WHERE I.CDFILIAL = '0003'",
       "SELECT 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(count(*restricted, c.asked), count(*full, c.of_branch1));
  }
  // The full copy does hold what was held back, so the cases show something.
  EXPECT_NE(count(*full, cases[0].asked), "0");
  EXPECT_NE(count(*restricted, cases[1].asked), "0");
}

INSTANTIATE_TEST_SUITE_P(Logins, RowSecurity, ::testing::Values("VMQ_TEST_PG_RLS_DSN", "VMQ_TEST_PG_RLS_OWNER_DSN"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           return std::string(param.param) == "VMQ_TEST_PG_RLS_DSN" ? "AGrantedLogin"
                                                                                    : "TheTablesOwner";
                         });

}  // namespace
}  // namespace host::db::testing
