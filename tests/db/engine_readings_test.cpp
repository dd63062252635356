// Each text a tokenizer of ours read otherwise than the engine that runs
// it, on that engine: refused before it runs, by the engine's own grammar
// or by a tokenizer that says no where it is unsure, naming what it found.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "server_engines.h"

namespace host::db::testing {
namespace {

struct Reading {
  const char* engine;
  const char* sql;
  const char* named;  // what the refusal names
};

const Reading kReadings[] = {
    {"odbc", "SELECT $a(:P_CDFILIAL'),load_extension('/nonexistent/vmq_probe.so'),$a(?') AS X", "\"$\""},
    {"odbc", "SELECT @a(:P_CDFILIAL'),load_extension('/nonexistent/vmq_probe.so'),@a(?') AS X", "\"@\""},
    {"odbc", "SELECT #a(:P_CDFILIAL'),load_extension('/nonexistent/vmq_probe.so'),#a(?') AS X", "\"#\""},
    // Only SQLite's own parse sees the call MATCH makes.
    {"odbc", "SELECT CDFILIAL FROM FILIAL WHERE NMFILIAL MATCH 'a'", "MATCH"},
    {"sqlite", "SELECT $a(') AS Y, hex(fts3_tokenizer('simple')) AS X, $a(') AS Z", "$A"},
    {"sqlite", "SELECT CDFILIAL FROM FILIAL WHERE NMFILIAL MATCH 'a'", "MATCH"},
    {"postgresql",
     "SELECT 1 AS X --\r, dblink_exec('dbname=vmq_test', 'INSERT INTO vmq_write_probe VALUES (42)') AS Y\n",
     "dblink_exec"},
    {"postgresql", "SELECT 1 AS X --\r, vmq_hold_lock() AS Y\n", "vmq_hold_lock"},
    {"firebird", "SELECT P.N AS X FROM (RDB$DATABASE CROSS JOIN VMQ_AUTONOMOUS_WRITE P)", "VMQ_AUTONOMOUS_WRITE"},
    {"firebird", "SELECT P.M AS X FROM VMQ_PROBE_PKG.W(1) P", "VMQ_PROBE_PKG"},
    {"firebird", "SELECT N FROM VMQ_WRITE_PROBE WITH LOCK", "WITH LOCK"},
    {"firebird", "SELECT 1 AS X --\r, GEN_ID(VMQ_PROBE_GENERATOR, 1) AS Y\n FROM RDB$DATABASE", "carriage return"},
};

TEST(EngineReadings, EachTextIsRefusedOnItsEngineNamingWhatWasFound) {
  std::map<std::string, std::unique_ptr<EngineDatabase>> databases;
  for (const auto& reading : kReadings) {
    auto& database = databases[reading.engine];
    std::string skip;
    if (!database) database = EngineDatabase::open(reading.engine, skip);
    ASSERT_TRUE(database) << skip;
    try {
      const auto statement = database->connection().prepare(reading.sql);
      statement->step();
      ADD_FAILURE() << reading.engine << ": ran: " << reading.sql;
    } catch (const DatabaseError& error) {
      // The reason, without the statement the message quotes after it.
      const std::string message = error.what();
      const std::string reason = message.substr(0, message.find("(preparing:"));
      EXPECT_NE(reason.find("refused"), std::string::npos) << reading.engine << ": " << message;
      EXPECT_NE(reason.find(reading.named), std::string::npos) << reading.engine << ": " << message;
    }
    EXPECT_EQ(database->probe(), "1 row, N=1") << reading.engine << ": " << reading.sql;
  }
}

}  // namespace
}  // namespace host::db::testing
