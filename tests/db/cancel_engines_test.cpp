// A query that would run for minutes stops within moments when cancelled
// from another thread, through the engine's own cancel call, and the
// connection serves the next statement; a connection the server dropped is
// made again by the next statement.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "server_engines.h"
#include "server_fixture.h"

namespace host::db::testing {
namespace {

using namespace std::chrono_literals;

// The connection's own sign that a statement is working inside the engine
// (its busy handler is called): a cancel or cut sent after it reaches the
// statement however long the engine took to start it.
class InsideTheEngine {
 public:
  explicit InsideTheEngine(Connection& connection)
      : scope_(connection, [this] {
          seen_ = true;
          return true;
        }) {}
  // Waits until the statement works in the engine (true) or stop() (false).
  bool wait() const {
    while (!seen_ && !stopped_) std::this_thread::sleep_for(10ms);
    return seen_ && !stopped_;
  }
  void stop() { stopped_ = true; }
  bool seen() const { return seen_; }

 private:
  std::atomic<bool> seen_{false};
  std::atomic<bool> stopped_{false};
  BusyScope scope_;
};

class CancelEngines : public ::testing::TestWithParam<const char*> {};

TEST_P(CancelEngines, ARunningQueryStopsWhenCancelledFromAnotherThread) {
  const std::string engine = GetParam();
  std::string skip;
  const auto database = EngineDatabase::open(engine, skip);
  if (!database) GTEST_SKIP() << skip;
  Connection& connection = database->connection();
  auto statement = connection.prepare(stalling_query(engine));
  InsideTheEngine inside(connection);
  std::thread canceller([&] {
    if (inside.wait()) connection.cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THROW(statement->step(), DatabaseError);
  inside.stop();
  canceller.join();
  EXPECT_TRUE(inside.seen()) << "fixture: the statement never worked inside the engine";
  statement.reset();
  // A guard against a hang, not a timing: the goal is well under 2 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  const auto next = connection.prepare("SELECT COUNT(*) AS C FROM VMQ_WRITE_PROBE");
  ASSERT_TRUE(next->step());
  EXPECT_EQ(next->column_text(0), "1");
}

TEST_P(CancelEngines, CancelWithNothingRunningChangesNothing) {
  const std::string engine = GetParam();
  std::string skip;
  const auto database = EngineDatabase::open(engine, skip);
  if (!database) GTEST_SKIP() << skip;
  database->connection().cancel();
  database->connection().cut();
  std::this_thread::sleep_for(200ms);  // a cancel request travels on its own
  const auto next = database->connection().prepare("SELECT COUNT(*) AS C FROM VMQ_WRITE_PROBE");
  ASSERT_TRUE(next->step());
  EXPECT_EQ(next->column_text(0), "1");
}

std::string engine_name(const ::testing::TestParamInfo<const char*>& param) { return param.param; }

INSTANTIATE_TEST_SUITE_P(Engines, CancelEngines, ::testing::ValuesIn(kEngines), engine_name);

TEST(LostConnection, TheNextStatementConnectsAgain) {
  std::string skip;
  const auto database = EngineDatabase::open("postgresql", skip);
  if (!database) GTEST_SKIP() << skip;
  Connection& connection = database->connection();
  // A login may end its own session: the server drops the connection.
  EXPECT_THROW(
      {
        const auto statement = connection.prepare("SELECT pg_terminate_backend(pg_backend_pid()) AS T");
        statement->step();
      },
      DatabaseError);
  const auto next = connection.prepare("SELECT COUNT(*) AS C FROM VMQ_WRITE_PROBE");
  ASSERT_TRUE(next->step());
  EXPECT_EQ(next->column_text(0), "1");
}

TEST(LostConnection, ACutConnectionIsMadeAgainByTheNextStatement) {
  std::string skip;
  const auto database = EngineDatabase::open("postgresql", skip);
  if (!database) GTEST_SKIP() << skip;
  Connection& connection = database->connection();
  auto statement = connection.prepare(stalling_query("postgresql"));
  InsideTheEngine inside(connection);
  std::thread cutter([&] {
    if (inside.wait()) connection.cut();
  });
  EXPECT_THROW(statement->step(), DatabaseError);
  inside.stop();
  cutter.join();
  EXPECT_TRUE(inside.seen()) << "fixture: the statement never worked inside the engine";
  statement.reset();
  const auto next = connection.prepare("SELECT COUNT(*) AS C FROM VMQ_WRITE_PROBE");
  ASSERT_TRUE(next->step());
  EXPECT_EQ(next->column_text(0), "1");
}

// The password goes to the driver only: a refused login's message is the
// driver's own text, whole, whatever the password is (a one-letter password
// that also occurs in the text included).
TEST(RefusedLogin, TheMessageIsWholeWhateverThePassword) {
  for (const char* engine : {"postgresql", "firebird"}) {
    auto settings = server_settings(engine);
    if (!settings) continue;
    settings->password = "o";
    try {
      open_connection(*settings);
      ADD_FAILURE() << engine << " took the wrong password";
    } catch (const DatabaseError& error) {
      const std::string message = error.what();
      EXPECT_EQ(message.find("***"), std::string::npos) << message;
      EXPECT_EQ(message.rfind(std::string(engine) + ": cannot connect to", 0), 0u) << message;
    }
  }
}

}  // namespace
}  // namespace host::db::testing
