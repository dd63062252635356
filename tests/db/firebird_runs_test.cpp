// A Firebird run is a read-only transaction: the server itself refuses a
// write whatever reached it, and the run holds no write lock that would
// keep other writers waiting.
#include <gtest/gtest.h>

#include <string>

#include "server_engines.h"
#include "server_fixture.h"

namespace host::db::testing {
namespace {

std::string value_of(Connection& connection, const std::string& sql) {
  try {
    const auto statement = connection.prepare(sql);
    if (!statement->step()) return "no row";
    return statement->column_is_null(0) ? "null" : std::string(statement->column_text(0));
  } catch (const DatabaseError& error) {
    return error.what();
  }
}

constexpr const char* kReadOnly =
    "SELECT MON$READ_ONLY FROM MON$TRANSACTIONS WHERE MON$TRANSACTION_ID = CURRENT_TRANSACTION";

TEST(FirebirdRuns, AreReadOnlyTransactionsInsideARunAndOutsideOne) {
  const auto settings = server_settings("firebird");
  if (!settings) GTEST_SKIP() << server_variable("firebird") << " is not set";
  const auto connection = open_connection(*settings);
  {
    const ReadOnlyRun run(*connection);
    EXPECT_EQ(value_of(*connection, kReadOnly), "1");
    EXPECT_EQ(value_of(*connection, "SELECT COUNT(*) FROM VMQ_WRITE_PROBE"), "1");
  }
  EXPECT_EQ(value_of(*connection, kReadOnly), "1");
}

// What the site allows runs in the run's transaction; a procedure's own
// autonomous transaction is the server's to start, and takes the run's
// read-only mode.
TEST(FirebirdRuns, AnAllowedProceduresAutonomousWriteIsRefusedByTheServer) {
  auto settings = server_settings("firebird");
  if (!settings) GTEST_SKIP() << server_variable("firebird") << " is not set";
  settings->allowed_procedures = {"VMQ_AUTONOMOUS_WRITE"};
  const auto connection = open_connection(*settings);
  const std::string outcome = value_of(*connection, "SELECT N FROM VMQ_AUTONOMOUS_WRITE");
  std::string skip;
  const auto database = EngineDatabase::open("firebird", skip);
  ASSERT_TRUE(database) << skip;
  EXPECT_EQ(database->probe(), "1 row, N=1") << outcome;
  EXPECT_NE(outcome.find("read-only"), std::string::npos) << outcome;
}

// What no transaction holds back: a generator a site lets a query advance
// moves even in a read-only run (the README says so for allowed procedures).
// A generator of its own: the probes of other cases watch theirs.
TEST(FirebirdRuns, AGeneratorTheSiteAllowsStillAdvancesInAReadOnlyRun) {
  auto settings = server_settings("firebird");
  if (!settings) GTEST_SKIP() << server_variable("firebird") << " is not set";
  settings->allowed_functions = {"GEN_ID"};
  const auto connection = open_connection(*settings);
  const std::string peek = "SELECT GEN_ID(VMQ_RUN_GENERATOR, 0) FROM RDB$DATABASE";
  const long before = std::stol(value_of(*connection, peek));
  value_of(*connection, "SELECT GEN_ID(VMQ_RUN_GENERATOR, 1) FROM RDB$DATABASE");
  EXPECT_EQ(std::stol(value_of(*connection, peek)), before + 1);
}

}  // namespace
}  // namespace host::db::testing
