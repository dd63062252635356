// Valid PostgreSQL texts whose quotes and comments a reader of another
// dialect would misread: each reaches the server as written and gives the
// value the server computes from it.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "server_engines.h"
#include "server_fixture.h"

namespace host::db::testing {
namespace {

struct Text {
  const char* sql;
  const char* parameter;  // bound to :P where the text has it
  const char* value;
};

const Text texts[] = {
    {"SELECT E'it\\'s -- not /* a comment' AS X", nullptr, "it's -- not /* a comment"},
    {"SELECT E'\\\\' || ' -- ' AS X", nullptr, "\\ -- "},
    {"SELECT $$ -- /* ; :NOT $$ AS X", nullptr, " -- /* ; :NOT "},
    {"SELECT $t$ it's $$ $t$ AS X", nullptr, " it's $$ "},
    {"SELECT 'a -- b' || /* outer /* inner */ still */ 'c' AS X", nullptr, "a -- bc"},
    {"SELECT U&'d\\0061t\\+000061' AS X", nullptr, "data"},
    {"SELECT 'x -- y' AS X -- ' a comment with a quote\n", nullptr, "x -- y"},
    {"SELECT '10:30 ' || CAST(:P AS VARCHAR(10)) AS X", "y", "10:30 y"},
    {"SELECT :P::text || :p AS X /* :P */", "z", "zz"},
    {"SELECT 'done' AS X;", nullptr, "done"},
};

TEST(PostgresqlTexts, ReachTheServerAsWritten) {
  const auto settings = server_settings("postgresql");
  if (!settings) GTEST_SKIP() << server_variable("postgresql") << " is not set";
  const auto connection = open_connection(*settings);
  for (const Text& text : texts) {
    try {
      const auto statement = connection->prepare(text.sql);
      if (text.parameter != nullptr) statement->bind_text("P", text.parameter);
      ASSERT_TRUE(statement->step()) << text.sql;
      EXPECT_EQ(statement->column_text(0), text.value) << text.sql;
      EXPECT_FALSE(statement->step()) << text.sql;
    } catch (const DatabaseError& error) {
      ADD_FAILURE() << text.sql << ": " << error.what();
    }
  }
}

// An ODBC source is read in the dialect its driver reports: a name in
// brackets holding what another dialect reads as an open comment is a name
// to the SQLite source, and the text runs.
TEST(OdbcTexts, AreReadInTheDialectTheDriverReports) {
  std::string skip;
  const auto database = EngineDatabase::open("odbc", skip);
  if (!database) GTEST_SKIP() << skip;
  const auto statement = database->connection().prepare("SELECT N AS [x/*] FROM VMQ_WRITE_PROBE");
  ASSERT_TRUE(statement->step());
  EXPECT_EQ(statement->column_text(0), "1");
}

// The login the server authenticated, as it spells it.
TEST(ServerLogins, AreTheSessionsAuthenticatedUser) {
  for (const auto& [engine, login] : {std::pair{"postgresql", "vmq_test"}, std::pair{"firebird", "VMQ_TEST"}}) {
    const auto settings = server_settings(engine);
    if (!settings) continue;
    EXPECT_EQ(open_connection(*settings)->authenticated_login(), login) << engine;
  }
  std::string skip;
  if (const auto sqlite = EngineDatabase::open("sqlite", skip)) {
    EXPECT_EQ(sqlite->connection().authenticated_login(), "");
  }
}

// Numbers reach the server in a form every numeric type reads.
TEST(PostgresqlTexts, NumbersAreBoundWithoutAnExponent) {
  const auto settings = server_settings("postgresql");
  if (!settings) GTEST_SKIP() << server_variable("postgresql") << " is not set";
  const auto connection = open_connection(*settings);
  const auto statement =
      connection->prepare("SELECT CAST(:I AS INTEGER) AS I, CAST(:R AS NUMERIC(12,8)) AS R, CAST(:B AS BIGINT) AS B");
  statement->bind_real("I", 100000);
  statement->bind_real("R", 23.98333333);
  statement->bind_real("B", 1e15);
  ASSERT_TRUE(statement->step());
  EXPECT_EQ(statement->column_text(0), "100000");
  EXPECT_EQ(statement->column_text(1), "23.98333333");
  EXPECT_EQ(statement->column_text(2), "1000000000000000");
}

// A row read in one call gives every cell as reading it cell by cell does:
// kinds, numbers and texts (trimmed CHAR, timestamps without their
// fraction, booleans, bytes), nulls included, on every row of the stream.
TEST(PostgresqlTexts, ARowReadAtOnceEqualsItsCellsOneByOne) {
  const auto settings = server_settings("postgresql");
  if (!settings) GTEST_SKIP() << server_variable("postgresql") << " is not set";
  const auto connection = open_connection(*settings);
  const auto statement = connection->prepare(
      "SELECT G AS I, G * 0.25 AS R, CAST('ab' AS CHAR(4)) AS C, 'x' || G AS T, "
      "TIMESTAMP '2026-12-01 08:30:00.25' AS TS, G % 2 = 0 AS B, DATE '2026-12-31' AS D, "
      "CAST('\\x4142' AS BYTEA) AS BY, CASE WHEN G % 2 = 0 THEN NULL ELSE 1.5 END AS N "
      "FROM generate_series(1, 3) G");
  int rows = 0;
  while (statement->step()) {
    ++rows;
    const std::vector<int> columns{8, 0, 1, 2, 3, 4, 5, 6, 7};
    std::vector<CellValue> cells(columns.size());
    statement->column_values(columns, cells);
    for (std::size_t i = 0; i < columns.size(); ++i) {
      const CellValue one = statement->column_value(columns[i]);
      EXPECT_EQ(cells[i].kind, one.kind) << "row " << rows << ", column " << columns[i];
      EXPECT_EQ(cells[i].number, one.number) << "row " << rows << ", column " << columns[i];
      EXPECT_EQ(cells[i].text, one.text) << "row " << rows << ", column " << columns[i];
    }
    EXPECT_EQ(cells[3].text, "ab");
    EXPECT_EQ(cells[5].text, "2026-12-01 08:30:00");
    EXPECT_EQ(cells[8].text, "AB");
    EXPECT_EQ(cells[0].kind, rows % 2 == 0 ? CellValue::Kind::Null : CellValue::Kind::Number);
  }
  EXPECT_EQ(rows, 3);
}

}  // namespace
}  // namespace host::db::testing
