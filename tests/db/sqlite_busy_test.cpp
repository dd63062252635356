// The busy handler SQLite calls while one step works inside the engine:
// returning false or throwing stops that step, and the handler lives exactly
// as long as its scope.
#include <gtest/gtest.h>

#include <string>

#include "host/db/driver.h"
#include "sqlite_fixture.h"

namespace host::db {
namespace {

using test::TempDatabase;

// One row, only after the engine counted this far: the first step alone
// takes seconds, long enough that only a working handler ends it early.
std::string slow_count(long long upto) {
  return "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(upto) +
         ") SELECT count(*) FROM n";
}
constexpr long long kSeconds = 100'000'000;

struct HandlerAbort {};

class SqliteBusy : public ::testing::Test {
 protected:
  TempDatabase fixture{test::lookup_schema};
  std::unique_ptr<Connection> connection = open_connection({.engine = "sqlite", .database = fixture.path()});
};

TEST_F(SqliteBusy, FalseFromTheHandlerStopsTheStepAsAFailure) {
  int calls = 0;
  const BusyScope scope(*connection, [&] { return ++calls < 3; });
  auto statement = connection->prepare(slow_count(kSeconds));
  EXPECT_THROW(statement->step(), DatabaseError);
  EXPECT_EQ(calls, 3);
}

TEST_F(SqliteBusy, AnExceptionOfTheHandlerLeavesTheStepUnchanged) {
  const BusyScope scope(*connection, []() -> bool { throw HandlerAbort{}; });
  auto statement = connection->prepare(slow_count(kSeconds));
  EXPECT_THROW(statement->step(), HandlerAbort);
  // The next step of the connection is not haunted by it.
  auto next = connection->prepare("SELECT 1");
  EXPECT_TRUE(next->step());
}

TEST_F(SqliteBusy, TrueLetsTheStepFinish) {
  int calls = 0;
  const BusyScope scope(*connection, [&] { return ++calls > 0; });
  auto statement = connection->prepare(slow_count(200'000));
  ASSERT_TRUE(statement->step());
  EXPECT_EQ(statement->column_text(0), "200000");
  EXPECT_GT(calls, 0);
}

TEST_F(SqliteBusy, TheScopePutsBackTheHandlerBefore) {
  int outer_calls = 0;
  int inner_calls = 0;
  const BusyScope outer(*connection, [&] { return ++outer_calls > 0; });
  {
    const BusyScope inner(*connection, [&] { return ++inner_calls < 0; });
    EXPECT_THROW(connection->prepare(slow_count(kSeconds))->step(), DatabaseError);
  }
  EXPECT_EQ(inner_calls, 1);
  auto statement = connection->prepare(slow_count(200'000));
  ASSERT_TRUE(statement->step());
  EXPECT_GT(outer_calls, 0);
  EXPECT_EQ(inner_calls, 1);
}

TEST_F(SqliteBusy, NoHandlerOnceTheScopeEnds) {
  int calls = 0;
  {
    const BusyScope scope(*connection, [&] { return ++calls < 0; });
  }
  auto statement = connection->prepare(slow_count(200'000));
  ASSERT_TRUE(statement->step());
  EXPECT_EQ(calls, 0);
}

TEST_F(SqliteBusy, ConnectionCancelStillStopsTheStepWithAHandler) {
  // A cancel asked from the handler, as the interrupt watcher would from its thread.
  const BusyScope scope(*connection, [&] {
    connection->cancel();
    return true;
  });
  EXPECT_THROW(connection->prepare(slow_count(kSeconds))->step(), DatabaseError);
}

TEST_F(SqliteBusy, TheConnectionRefusesAnotherStatementFromInsideTheHandler) {
  // SQLite forbids it; a window's events run from the handler could try.
  const BusyScope scope(*connection, [&] {
    connection->prepare("SELECT 1")->step();
    return true;
  });
  try {
    connection->prepare(slow_count(kSeconds))->step();
    FAIL() << "the step finished";
  } catch (const DatabaseError& error) {
    EXPECT_NE(std::string(error.what()).find("busy with another statement"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace host::db
