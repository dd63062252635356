// The busy handler on the server engines, whose client library blocks
// until the first row: it is called on the statement's own thread while
// the server still holds the query, a false from it stops the query through
// the engine's cancel call (or by cutting the connection when the server
// does not answer), and the connection serves the next statement.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "server_engines.h"
#include "server_fixture.h"

namespace host::db::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A fraction of a second before its one row: long enough for the handler
// to be called, short enough to wait for.
std::string brief_query(const std::string& engine) {
  if (engine == "postgresql") return "SELECT COUNT(*) AS N FROM pg_sleep(0.4)";
  if (engine == "firebird")
    return "SELECT COUNT(*) AS N FROM RDB$FIELDS A, RDB$FIELDS B, (SELECT FIRST 60 * FROM RDB$FIELDS) C";
  return "WITH RECURSIVE C(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM C WHERE I < 2000000) "
         "SELECT COUNT(*) AS N FROM C";
}

void expect_working(Connection& connection) {
  const auto next = connection.prepare("SELECT COUNT(*) AS C FROM VMQ_WRITE_PROBE");
  ASSERT_TRUE(next->step());
  EXPECT_EQ(next->column_text(0), "1");
}

struct HandlerAbort {};

class BusyEngines : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    std::string skip;
    database_ = EngineDatabase::open(GetParam(), skip);
    if (!database_) GTEST_SKIP() << skip;
  }
  Connection& connection() { return database_->connection(); }
  std::string engine() const { return GetParam(); }

 private:
  std::unique_ptr<EngineDatabase> database_;
};

TEST_P(BusyEngines, FalseFromTheHandlerStopsAQueryBeforeItsFirstRow) {
  const auto caller = std::this_thread::get_id();
  int calls = 0;
  const auto start = Clock::now();
  {
    const BusyScope scope(connection(), [&] {
      EXPECT_EQ(std::this_thread::get_id(), caller);
      ++calls;
      return Clock::now() - start < 500ms;
    });
    auto statement = connection().prepare(stalling_query(engine()));
    EXPECT_THROW(statement->step(), DatabaseError);
  }
  // A guard against a hang, not a timing: the goal is well under 2 s.
  EXPECT_LT(Clock::now() - start, 10s);
  // Called all along while the server held the query.
  EXPECT_GT(calls, 3);
  expect_working(connection());
}

TEST_P(BusyEngines, TrueLetsTheQueryFinishWithItsRows) {
  int calls = 0;
  const BusyScope scope(connection(), [&] { return ++calls > 0; });
  auto statement = connection().prepare(brief_query(engine()));
  ASSERT_TRUE(statement->step());
  EXPECT_FALSE(statement->column_text(0).empty());
  EXPECT_FALSE(statement->step());
  EXPECT_GT(calls, 0);
}

TEST_P(BusyEngines, AnotherStatementFromInsideTheHandlerIsRefused) {
  std::unique_ptr<Statement> statement;
  int refused = 0;
  int calls = 0;
  const BusyScope scope(connection(), [&] {
    if (calls++ > 0) return true;
    try {
      connection().prepare("SELECT 1 AS N FROM VMQ_WRITE_PROBE");
    } catch (const DatabaseError& error) {
      ++refused;
      EXPECT_NE(std::string(error.what()).find("busy"), std::string::npos) << error.what();
    }
    // The statement it interrupted, stepped again from inside.
    try {
      statement->step();
    } catch (const DatabaseError&) {
      ++refused;
    }
    return true;
  });
  statement = connection().prepare(brief_query(engine()));
  ASSERT_TRUE(statement->step());
  EXPECT_EQ(refused, 2);
  EXPECT_FALSE(statement->step());
  statement.reset();
  expect_working(connection());
}

TEST_P(BusyEngines, AnExceptionOfTheHandlerStopsTheQueryAndReachesTheCaller) {
  {
    const BusyScope scope(connection(), []() -> bool { throw HandlerAbort{}; });
    auto statement = connection().prepare(stalling_query(engine()));
    EXPECT_THROW(statement->step(), HandlerAbort);
  }
  expect_working(connection());
}

std::string engine_name(const ::testing::TestParamInfo<const char*>& param) { return param.param; }

// SQLite has cases of its own (sqlite_busy_test.cpp).
INSTANTIATE_TEST_SUITE_P(Engines, BusyEngines, ::testing::Values("odbc", "postgresql", "firebird"), engine_name);

// The server process that holds the query is stopped: it can not answer
// the cancel, so the connection is cut under the query, and the next
// statement connects again.
TEST(BusyStalledServer, AQueryOfAStoppedServerIsCutAndTheNextStatementConnectsAgain) {
  std::string skip;
  const auto database = EngineDatabase::open("postgresql", skip);
  if (!database) GTEST_SKIP() << skip;
  Connection& connection = database->connection();
  pid_t backend = 0;
  {
    const auto pid = connection.prepare("SELECT pg_backend_pid() AS P");
    ASSERT_TRUE(pid->step());
    backend = static_cast<pid_t>(pid->column_real(0));
  }
  ASSERT_GT(backend, 0);
  bool stopped = false;
  const auto start = Clock::now();
  {
    const BusyScope scope(connection, [&] {
      if (!stopped && Clock::now() - start > 300ms) stopped = ::kill(backend, SIGSTOP) == 0;
      return Clock::now() - start < 500ms;
    });
    auto statement = connection.prepare(stalling_query("postgresql"));
    EXPECT_THROW(statement->step(), DatabaseError);
  }
  EXPECT_LT(Clock::now() - start, 10s);  // a hang guard, not a timing
  // Woken, it finds its client gone.
  if (stopped) ::kill(backend, SIGCONT);
  ASSERT_TRUE(stopped);
  expect_working(connection);
}

}  // namespace
}  // namespace host::db::testing
