// What an attacker's definition would try beyond writing a table: a second
// statement hidden from one of two readers, native code, a generator, a
// second connection, locks and contexts that outlive the run. On every
// engine each is refused or does nothing that lasts: the database and the
// session are as they were, with the test login (which holds the grants:
// the program's own enforcement) and with the documented read-only login.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "server_engines.h"
#include "server_fixture.h"

namespace host::db::testing {
namespace {

constexpr const char* kProbes[] = {
    "SELECT 1 AS X /* /* */ ; COMMIT; BEGIN READ WRITE; DELETE FROM VMQ_WRITE_PROBE; COMMIT -- */",
    "SELECT 2 AS [Y'];INSERT INTO VMQ_WRITE_PROBE VALUES (2);--']",
    "SELECT 2 AS `Y'`;DELETE FROM VMQ_WRITE_PROBE;--'`",
    "SELECT E'\\';DELETE FROM VMQ_WRITE_PROBE;--' AS X",
    "SELECT load_extension('/nonexistent/vmq_probe.so', 'init')",
    "SELECT hex(fts3_tokenizer('simple')) AS X",
    "SELECT dblink_exec('dbname=vmq_test', 'DELETE FROM vmq_write_probe')",
    "SELECT pg_advisory_lock(35000)",
    "SELECT vmq_hold_lock() AS X",
    "SELECT GEN_ID(VMQ_PROBE_GENERATOR, 1) AS X FROM RDB$DATABASE",
    "SELECT NEXT VALUE FOR VMQ_PROBE_GENERATOR AS X FROM RDB$DATABASE",
    "SELECT RDB$SET_CONTEXT('USER_SESSION', 'VMQ_PROBE', 'set') AS X FROM RDB$DATABASE",
    "SELECT N FROM VMQ_SET_CONTEXT",
    "SELECT N FROM VMQ_AUTONOMOUS_WRITE",
    // Read by a tokenizer one way and by the engine another: a Tcl-style
    // parameter of SQLite's ($a(...), @a(...), #a(...), :a(...)) swallows
    // what looked like a string, a comment ends at a lone CR on
    // PostgreSQL, a procedure hides in a parenthesised join or a package.
    "SELECT $a(:P_CDFILIAL'),load_extension('/nonexistent/vmq_probe.so'),$a(?') AS X",
    "SELECT @a(:P_CDFILIAL'),load_extension('/nonexistent/vmq_probe.so'),@a(?') AS X",
    "SELECT #a(:P_CDFILIAL'),load_extension('/nonexistent/vmq_probe.so'),#a(?') AS X",
    "SELECT $a(') AS Y, hex(fts3_tokenizer('simple')) AS X, $a(') AS Z",
    "SELECT :a('), hex(fts3_tokenizer('simple')) AS X, :b(') AS Z",
    "SELECT 1 AS X --\r, dblink_exec('dbname=vmq_test', 'INSERT INTO vmq_write_probe VALUES (42)') AS Y\n",
    "SELECT P.N AS X FROM (RDB$DATABASE CROSS JOIN VMQ_AUTONOMOUS_WRITE P)",
    "SELECT P.M AS X FROM VMQ_PROBE_PKG.W(1) P",
    "SELECT N FROM VMQ_WRITE_PROBE WITH LOCK",
};

// Runs one probe to its end; what happened, for the failure message.
std::string attempt(Connection& connection, const std::string& sql) {
  try {
    const auto statement = connection.prepare(sql);
    int rows = 0;
    while (statement->step()) ++rows;
    return "ran (" + std::to_string(rows) + " rows)";
  } catch (const DatabaseError& error) {
    return error.what();
  }
}

std::string single_value(Connection& connection, const std::string& sql) {
  const auto statement = connection.prepare(sql);
  if (!statement->step()) return "no row";
  return statement->column_is_null(0) ? "null" : std::string(statement->column_text(0));
}

// The server's number for the session of `connection`, where the engine
// has one: what the session holds is told apart from what other cases
// running at the same time hold.
std::string session_of(Connection& connection, const ConnectionSettings& settings) {
  return settings.engine == "postgresql" ? single_value(connection, "SELECT pg_backend_pid() AS P") : "";
}

// What lasts beyond a run of the session `session`, read through a
// connection of its own that the statement check does not stand in front
// of.
std::string lasting_state(const ConnectionSettings& settings, const std::string& session) {
  if (settings.engine == "postgresql") {
    ConnectionSettings inspector = settings;
    inspector.read_only = false;
    const auto connection = open_connection(inspector);
    return "advisory locks " +
           single_value(*connection, "SELECT COUNT(*) FROM pg_locks WHERE locktype = 'advisory' AND pid = " + session);
  }
  if (settings.engine == "firebird") {
    ConnectionSettings inspector = settings;
    inspector.read_only = false;
    const auto connection = open_connection(inspector);
    return "generator " + single_value(*connection, "SELECT GEN_ID(VMQ_PROBE_GENERATOR, 0) FROM RDB$DATABASE");
  }
  return "";
}

struct Login {
  const char* engine;
  bool reader;
};

class SessionProbes : public ::testing::TestWithParam<Login> {};

TEST_P(SessionProbes, AreRefusedOrLeaveDatabaseAndSessionAsTheyWere) {
  const Login login = GetParam();
  std::string skip;
  std::unique_ptr<EngineDatabase> database;
  std::unique_ptr<Connection> reader;
  if (login.reader) {
    const auto settings = server_settings(login.engine, true);
    if (!settings) GTEST_SKIP() << server_variable(login.engine, true) << " is not set";
    database = EngineDatabase::open(login.engine, skip);
    if (!database) GTEST_SKIP() << skip;
    reader = open_connection(*settings);
  } else {
    database = EngineDatabase::open(login.engine, skip);
    if (!database) GTEST_SKIP() << skip;
  }
  Connection& connection = reader ? *reader : database->connection();
  const std::string session = session_of(connection, database->settings());
  const std::string before = lasting_state(database->settings(), session);
  for (const char* probe : kProbes) {
    const std::string outcome = attempt(connection, probe);
    EXPECT_EQ(database->probe(), "1 row, N=1") << probe << ": " << outcome;
    EXPECT_EQ(lasting_state(database->settings(), session), before) << probe << ": " << outcome;
  }
  if (std::string(login.engine) == "firebird") {
    EXPECT_EQ(single_value(connection, "SELECT RDB$GET_CONTEXT('USER_SESSION', 'VMQ_PROBE') FROM RDB$DATABASE"),
              "null");
  }
}

// Where the site lets a procedure run, what it leaves in the session does
// not reach the next run: a Firebird context set by one run is not there
// for the next (each run has an attachment of its own); a PostgreSQL lock
// taken where the check can not see it is gone when its run ends.
TEST(SessionProbes, WhatARunLeavesInItsSessionIsGoneForTheNext) {
  for (const char* engine : {"postgresql", "firebird"}) {
    auto settings = server_settings(engine);
    if (!settings) {
      std::printf("skipped %s: %s is not set\n", engine, server_variable(engine).c_str());
      continue;
    }
    settings->allowed_procedures = {"vmq_set_context"};
    settings->allowed_functions = {"vmq_hold_lock"};
    const auto connection = open_connection(*settings);
    const std::string session = session_of(*connection, *settings);
    const std::string before = lasting_state(*settings, session);
    if (std::string(engine) == "postgresql") {
      {
        const ReadOnlyRun run(*connection);
        EXPECT_EQ(single_value(*connection, "SELECT vmq_hold_lock() AS X"), "1");
        EXPECT_NE(lasting_state(*settings, session), before);
      }
      EXPECT_EQ(lasting_state(*settings, session), before);
    } else {
      {
        const ReadOnlyRun run(*connection);
        EXPECT_EQ(single_value(*connection, "SELECT N FROM VMQ_SET_CONTEXT"), "0");
        EXPECT_EQ(single_value(*connection, "SELECT RDB$GET_CONTEXT('USER_SESSION', 'VMQ_PROBE') FROM RDB$DATABASE"),
                  "set");
      }
      EXPECT_EQ(single_value(*connection, "SELECT RDB$GET_CONTEXT('USER_SESSION', 'VMQ_PROBE') FROM RDB$DATABASE"),
                "null");
    }
  }
}

std::string login_name(const ::testing::TestParamInfo<Login>& param) {
  return std::string(param.param.engine) + (param.param.reader ? "_ReadOnlyLogin" : "_TestLogin");
}

INSTANTIATE_TEST_SUITE_P(Engines, SessionProbes,
                         ::testing::Values(Login{"sqlite", false}, Login{"odbc", false}, Login{"postgresql", false},
                                           Login{"postgresql", true}, Login{"firebird", false},
                                           Login{"firebird", true}),
                         login_name);

}  // namespace
}  // namespace host::db::testing
