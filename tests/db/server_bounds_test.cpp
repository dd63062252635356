// The bounds a run puts on the server's work: a statement that runs past
// [database] statement_timeout is ended by the server and fails with that
// setting named, the connection still usable afterwards; a transaction left
// idle past idle_in_transaction_timeout is ended too, and the next run
// connects again. Slowness comes from a
// lock this test holds, never from the machine's speed.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "host/db/postgresql_client.h"
#include "server_fixture.h"

namespace host::db::testing {
namespace {

// A session of the test login's own, outside the program's driver, which
// would refuse LOCK TABLE. VMQ_LOCK_PROBE is this file's table alone
// (tools/test_servers.sh): locking it keeps no other case waiting.
class RawSession {
 public:
  explicit RawSession(const ConnectionSettings& settings) : pq_(postgresql_client()) {
    const std::string port = std::to_string(settings.port);
    const char* keys[] = {"host", "port", "dbname", "user", "password", nullptr};
    const char* values[] = {settings.host.c_str(),     port.c_str(), settings.database.c_str(), settings.user.c_str(),
                            settings.password.c_str(), nullptr};
    conn_ = pq_.connectdb_params(keys, values, 0);
  }
  ~RawSession() { pq_.finish(conn_); }
  RawSession(const RawSession&) = delete;
  RawSession& operator=(const RawSession&) = delete;

  bool connected() const { return pq_.status(conn_) == CONNECTION_OK; }
  // "" when the command ran, else the server's reason.
  std::string run(const char* sql) {
    PGresult* result = pq_.exec(conn_, sql);
    const ExecStatusType status = pq_.result_status(result);
    std::string reason =
        status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK ? "" : pq_.result_error_message(result);
    pq_.clear(result);
    return reason;
  }
  // The first column of the first row, "" for none.
  std::string value(const char* sql) {
    PGresult* result = pq_.exec(conn_, sql);
    std::string text =
        pq_.result_status(result) == PGRES_TUPLES_OK && pq_.ntuples(result) > 0 ? pq_.getvalue(result, 0, 0) : "";
    pq_.clear(result);
    return text;
  }

 private:
  const PostgresqlClient& pq_;
  PGconn* conn_{nullptr};
};

// `as`: the column's name, which tells this test's statement apart from
// those of tests that run at the same time.
std::string read_probe(Connection& connection, const std::string& as = "N") {
  auto statement = connection.prepare("SELECT N AS " + as + " FROM VMQ_LOCK_PROBE");
  if (!statement->step()) return "no row";
  return std::string(statement->column_text(0));
}

TEST(ServerBounds, AStatementPastTheTimeoutEndsNamingTheSettingAndTheSessionGoesOn) {
  auto settings = server_settings("postgresql");
  if (!settings) GTEST_SKIP() << server_variable("postgresql") << " is not set";
  settings->statement_timeout = 1;
  const auto connection = open_connection(*settings);
  ASSERT_EQ(read_probe(*connection), "1");

  RawSession holder(*settings);
  ASSERT_TRUE(holder.connected());
  ASSERT_EQ(holder.run("BEGIN"), "");
  ASSERT_EQ(holder.run("LOCK TABLE vmq_lock_probe IN ACCESS EXCLUSIVE MODE"), "");
  try {
    (void)read_probe(*connection);
    ADD_FAILURE() << "the statement waited on the lock and was not ended";
  } catch (const DatabaseError& error) {
    const std::string message = error.what();
    EXPECT_EQ(error.code(), "57014") << message;
    EXPECT_NE(message.find("o servidor interrompeu a consulta, que passou de 1 s, o limite de [database] "
                           "statement_timeout"),
              std::string::npos)
        << message;
  }
  ASSERT_EQ(holder.run("ROLLBACK"), "");
  EXPECT_EQ(read_probe(*connection), "1");
}

TEST(ServerBounds, ARunLeftIdleInItsTransactionIsEndedAndTheNextRunConnectsAgain) {
  auto settings = server_settings("postgresql");
  if (!settings) GTEST_SKIP() << server_variable("postgresql") << " is not set";
  settings->idle_in_transaction_timeout = 1;
  const auto connection = open_connection(*settings);
  RawSession watcher(*settings);
  ASSERT_TRUE(watcher.connected());
  {
    const ReadOnlyRun run(*connection);
    ASSERT_EQ(read_probe(*connection, "IDLE_PROBE"), "1");
    // Waits for the server to end the idle session, whatever the time it
    // takes; ctest's timeout is the guard against a server that never does.
    while (watcher.value("SELECT count(*) FROM pg_stat_activity WHERE query LIKE 'SELECT N AS IDLE\\_PROBE%' "
                         "AND state = 'idle in transaction'") != "0") {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_THROW((void)read_probe(*connection), DatabaseError);
  }
  const ReadOnlyRun next(*connection);
  EXPECT_EQ(read_probe(*connection), "1");
}

}  // namespace
}  // namespace host::db::testing
