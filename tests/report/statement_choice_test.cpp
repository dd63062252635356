// Which text of a query runs: the one for the engine whose SQL the
// connection takes (over ODBC, the database the driver reports), and for a
// database the program does not know only a text given for it.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "host/db/driver.h"
#include "host/report/engine/report_definition.h"
#include "host/report/engine/report_error.h"

namespace {

using host::report::QueryDefinition;
using host::report::ReportError;

// A connection that only says what it is.
class ConnectionOfKind final : public host::db::Connection {
 public:
  ConnectionOfKind(std::string sql_engine, std::string dbms)
      : sql_engine_(std::move(sql_engine)), dbms_(std::move(dbms)) {}
  std::unique_ptr<host::db::Statement> prepare(std::string_view) override { throw std::logic_error("not here"); }
  std::string engine() const override { return dbms_.empty() ? sql_engine_ : "odbc"; }
  std::string sql_engine() const override { return sql_engine_; }
  std::string dbms_name() const override { return dbms_; }

 private:
  std::string sql_engine_;
  std::string dbms_;
};

QueryDefinition query_with(std::map<std::string, std::string> own) {
  QueryDefinition query;
  query.name = "qryMapa";
  query.sql = "SELECT 'sqlite' AS X";
  query.engine_sql = std::move(own);
  return query;
}

TEST(StatementChoice, EachConnectionRunsTheTextForTheDatabaseItReaches) {
  const auto query = query_with(
      {{"postgresql", "SELECT 'postgresql' AS X"}, {"firebird", "SELECT 'firebird' AS X FROM RDB$DATABASE"}});
  const struct {
    const char* sql_engine;
    const char* dbms;
    const char* text;
  } cases[] = {
      {"sqlite", "", "SELECT 'sqlite' AS X"},
      {"postgresql", "", "SELECT 'postgresql' AS X"},
      {"postgresql", "PostgreSQL", "SELECT 'postgresql' AS X"},  // through ODBC
      {"firebird", "Firebird", "SELECT 'firebird' AS X FROM RDB$DATABASE"},
      {"sqlite", "SQLite", "SELECT 'sqlite' AS X"},
  };
  for (const auto& c : cases) {
    const ConnectionOfKind connection(c.sql_engine, c.dbms);
    EXPECT_EQ(query.sql_for(connection), c.text) << c.sql_engine << " / " << c.dbms;
  }
  // A text of the definition's own for Firebird is not required.
  EXPECT_EQ(query_with({}).sql_for(ConnectionOfKind("firebird", "")), "SELECT 'sqlite' AS X");
}

TEST(StatementChoice, ADatabaseNotKnownRunsOnlyATextGivenForIt) {
  const ConnectionOfKind unknown("odbc", "Oracle");
  try {
    (void)query_with({{"postgresql", "SELECT 1 AS X"}}).sql_for(unknown);
    FAIL() << "no refusal";
  } catch (const ReportError& error) {
    const std::string message = error.what();
    EXPECT_NE(message.find("'Oracle'"), std::string::npos) << message;
    EXPECT_NE(message.find("qryMapa"), std::string::npos) << message;
    EXPECT_NE(message.find("sql_odbc"), std::string::npos) << message;
  }
  EXPECT_EQ(query_with({{"odbc", "SELECT 'own' AS X FROM DUAL"}}).sql_for(unknown), "SELECT 'own' AS X FROM DUAL");
  // A driver that names no database is refused too, saying so.
  EXPECT_THROW((void)query_with({}).sql_for(ConnectionOfKind("odbc", "")), ReportError);
}

}  // namespace
