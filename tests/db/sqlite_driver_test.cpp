/*
 * Exercises the SQLite engine through open_connection: preparing, binding by name, stepping,
 * reading columns, and the errors these raise. Each test starts with a fresh temporary database
 * built from lookup_schema and a connection with default settings, which refuses writes. A
 * statement is bound, stepped until it returns false, and then bound again or reset to run once
 * more. Column values are read after a step that returned true.
 */
#include "host/db/sqlite_driver.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "sqlite_fixture.h"

namespace host::db {
namespace {

using test::TempDatabase;

// When nothing is thrown the fixed text comes back, so a search for an expected word fails and the
// output shows why. Exceptions of other types pass through and fail the test.
std::string message_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const DatabaseError& error) {
    return error.what();
  }
  return "(no DatabaseError)";
}

class SqliteDriver : public ::testing::Test {
 protected:
  // Must stay above the connection: members are built in order and destroyed in reverse, so the
  // path exists before it is opened and the connection object goes before the directory is
  // removed.
  TempDatabase fixture{test::lookup_schema};
  std::unique_ptr<Connection> connection = open_connection({.engine = "sqlite", .database = fixture.path()});

  // First column of every row, as text ("<null>" for nulls).
  std::vector<std::string> first_column(Statement& statement) {
    std::vector<std::string> values;
    while (statement.step()) {
      // A null gets a mark of its own because column_text gives an empty string for it, the same
      // as for empty text.
      values.emplace_back(statement.column_is_null(0) ? "<null>" : std::string(statement.column_text(0)));
    }
    return values;
  }
};

TEST_F(SqliteDriver, ReadOnlyConnectionRefusesWrites) {
  EXPECT_EQ(connection->engine(), "sqlite");
  for (const char* write :
       {"INSERT INTO FILIAL VALUES ('9', 'x')", "DELETE FROM FILIAL", "CREATE TABLE X (A INTEGER)"}) {
    // Refused before it reaches the engine, which would refuse it too.
    const std::string message = message_of([&] { connection->prepare(write)->step(); });
    EXPECT_NE(message.find("refused"), std::string::npos) << write << ": " << message;
  }
  // The schema's 3 rows are still there: the INSERT would have made 4 and the DELETE 0.
  const auto count = connection->prepare("SELECT COUNT(*) FROM FILIAL");
  EXPECT_EQ(first_column(*count), std::vector<std::string>{"3"});
}

TEST_F(SqliteDriver, MissingFileIsAClearErrorAndIsNeverCreated) {
  const std::filesystem::path missing = fixture.directory() / "absent.db";
  // Both modes are tried because opening for writing is where SQLite can create a missing file;
  // the disk is checked after each.
  for (bool read_only : {true, false}) {
    const std::string message = message_of(
        [&] { open_connection({.engine = "sqlite", .database = missing.string(), .read_only = read_only}); });
    EXPECT_NE(message.find(missing.string()), std::string::npos) << message;
    EXPECT_NE(message.find("never created"), std::string::npos) << message;
    EXPECT_FALSE(std::filesystem::exists(missing));
  }
  EXPECT_NE(message_of([] { open_connection({.engine = "sqlite", .database = ""}); }).find("no database file"),
            std::string::npos);
}

TEST_F(SqliteDriver, FileThatIsNotADatabaseFailsAtConnect) {
  const std::filesystem::path text = fixture.directory() / "notes.db";
  {
    std::FILE* file = std::fopen(text.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("this is not a database, just some text long enough to be read as a header....\n", file);
    std::fclose(file);
  }
  // SQLite puts off reading a file's header until the file is first used, so an error here means
  // that connecting already touches the contents.
  const std::string message = message_of([&] { open_connection({.engine = "sqlite", .database = text.string()}); });
  EXPECT_NE(message.find("not a database"), std::string::npos) << message;
}

TEST_F(SqliteDriver, UnknownEngineListsTheKnownOnes) {
  const std::string message = message_of([] { open_connection({.engine = "oracle"}); });
  EXPECT_NE(message.find("oracle"), std::string::npos) << message;
  EXPECT_NE(message.find("sqlite, postgresql, firebird, odbc"), std::string::npos) << message;
}

TEST_F(SqliteDriver, BindsTextRealNullAndDatetimeByName) {
  // Five names fill seven columns: TEXT and REAL are each used twice, once for the value and once
  // for its type, and are bound once.
  const auto statement =
      connection->prepare("SELECT :TEXT, typeof(:TEXT), :REAL, typeof(:REAL), :NOTHING IS NULL, :DAY, :MOMENT");
  EXPECT_EQ(statement->parameter_names(), (std::vector<std::string>{"TEXT", "REAL", "NOTHING", "DAY", "MOMENT"}));
  statement->bind_text("text", "0001");  // any case
  statement->bind_real("REAL", 23.98333333);
  statement->bind_null("NOTHING");
  statement->bind_datetime("DAY", EncodeDate(2024, 2, 29));
  statement->bind_datetime("MOMENT", EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 0));
  ASSERT_TRUE(statement->step());
  // The type columns show that "0001" stays text and keeps its zeros. A datetime at midnight is
  // written as the date alone, while 23:59 adds the time: "2024-02-29" against "2024-02-29
  // 23:59:00".
  const std::vector<std::string> expected{"0001", "text",       "23.98333333",        "real",
                                          "1",    "2024-02-29", "2024-02-29 23:59:00"};
  ASSERT_EQ(statement->column_count(), static_cast<int>(expected.size()));
  for (int i = 0; i < statement->column_count(); ++i) EXPECT_EQ(statement->column_text(i), expected[i]) << i;
  EXPECT_DOUBLE_EQ(statement->column_real(2), 23.98333333);
  EXPECT_FALSE(statement->step());
  // sqlite3_step by itself may start a finished statement again, so the driver has to remember
  // that the end was reached.
  EXPECT_FALSE(statement->step()) << "a finished statement stays finished";
}

TEST_F(SqliteDriver, BindingAnUnknownNameIsAnError) {
  const auto statement = connection->prepare("SELECT :A");
  // A wrong name is a mistake of the caller and not of the database, so it is not a DatabaseError.
  EXPECT_THROW(statement->bind_text("B", "x"), std::invalid_argument);
}

TEST_F(SqliteDriver, BoundValuesAreDataNeverSql) {
  const auto statement = connection->prepare("SELECT NMFILIAL FROM FILIAL WHERE CDFILIAL = :P_CDFILIAL");
  // Pasted into the text, these would change the condition or add a statement. Bound, each is
  // compared whole with CDFILIAL and matches no row.
  for (const char* hostile : {"' OR '1'='1", "0001'; DROP TABLE FILIAL; --", "0001' --"}) {
    statement->bind_text("P_CDFILIAL", hostile);
    EXPECT_TRUE(first_column(*statement).empty()) << hostile;
  }
  // A quote inside a value needs no doubling when bound: this finds the row whose key is O'1.
  statement->bind_text("P_CDFILIAL", "O'1");
  EXPECT_EQ(first_column(*statement), std::vector<std::string>{"Quote"});
  const auto survivors = connection->prepare("SELECT COUNT(*) FROM FILIAL");
  EXPECT_EQ(first_column(*survivors), std::vector<std::string>{"3"});
}

TEST_F(SqliteDriver, SameNameTwiceTakesOneValue) {
  // One bound value feeds both uses. With "0002" only the first condition can hold, giving S10;
  // with "ALL" the second holds for every row, giving all four.
  const auto statement = connection->prepare(
      "SELECT CDSERVFILI FROM SERVICO WHERE CDFILIAL = :P_CDFILIAL OR :p_cdfilial = 'ALL' ORDER BY CDSERVFILI");
  EXPECT_EQ(statement->parameter_names(), std::vector<std::string>{"P_CDFILIAL"});
  statement->bind_text("P_CDFILIAL", "0002");
  EXPECT_EQ(first_column(*statement), std::vector<std::string>{"S10"});
  statement->bind_text("P_CDFILIAL", "ALL");  // rebinding after the end starts over
  EXPECT_EQ(first_column(*statement), (std::vector<std::string>{"S01", "S02", "S03", "S10"}));
}

TEST_F(SqliteDriver, ColumnsReadAsTextNamesUpperCased) {
  const auto statement = connection->prepare("SELECT id, tx, rl, dt FROM SAMPLE ORDER BY id");
  ASSERT_EQ(statement->column_count(), 4);
  EXPECT_EQ(statement->column_name(0), "ID");
  EXPECT_EQ(statement->column_name(3), "DT");
  struct Expected {
    const char* id;
    const char* tx;  // nullptr: null
    const char* rl;
    const char* dt;
  };
  const Expected rows[] = {{"1", "abc", "8.5", "2024-02-29"},
                           {"2", nullptr, "23.98333333", "2024-03-01 08:30:00"},
                           {"3", "", "0.1", nullptr}};
  for (const Expected& row : rows) {
    ASSERT_TRUE(statement->step());
    EXPECT_EQ(statement->column_text(0), row.id);
    EXPECT_EQ(statement->column_is_null(1), row.tx == nullptr);
    // Row 2 is null and row 3 is empty, yet both read as ""; only column_is_null tells them apart.
    EXPECT_EQ(statement->column_text(1), row.tx == nullptr ? "" : row.tx);
    EXPECT_EQ(statement->column_text(2), row.rl);
    EXPECT_EQ(statement->column_is_null(3), row.dt == nullptr);
    if (row.dt != nullptr) {
      EXPECT_EQ(statement->column_text(3), row.dt);
    }
  }
  EXPECT_FALSE(statement->step());
  // Four columns have indexes 0 to 3, so 4 is the first one outside.
  EXPECT_THROW(statement->column_name(4), std::out_of_range);
}

TEST_F(SqliteDriver, ResetRunsAgainWithTheBindingsKept) {
  const auto statement = connection->prepare("SELECT NMFILIAL FROM FILIAL WHERE CDFILIAL = :C");
  statement->bind_text("C", "0002");
  EXPECT_EQ(first_column(*statement), std::vector<std::string>{"Hospital Sul"});
  // Nothing is bound again: C is still "0002", so the same row comes back.
  statement->reset();
  EXPECT_EQ(first_column(*statement), std::vector<std::string>{"Hospital Sul"});
}

TEST_F(SqliteDriver, StatementErrorsSayWhatWasBeingDone) {
  // No step is needed: SQLite resolves table names while preparing, so the error comes from
  // prepare and its message says so.
  const std::string unknown_table = message_of([&] { connection->prepare("SELECT * FROM NOWHERE"); });
  EXPECT_NE(unknown_table.find("no such table: NOWHERE"), std::string::npos) << unknown_table;
  EXPECT_NE(unknown_table.find("preparing"), std::string::npos) << unknown_table;
  const std::string two = message_of([&] { connection->prepare("SELECT 1; SELECT 2"); });
  EXPECT_NE(two.find("more than one statement"), std::string::npos) << two;
  // Only a comment follows the semicolon, which does not count as a second statement.
  EXPECT_NO_THROW(connection->prepare("SELECT 1; -- trailing comment"));
  EXPECT_NE(message_of([&] { connection->prepare("  "); }).find("empty"), std::string::npos);
}

// A statement has to keep alive whatever it needs of the database, since callers may drop the
// connection object first and go on stepping.
TEST_F(SqliteDriver, StatementOutlivesItsConnectionObject) {
  auto statement = connection->prepare("SELECT CDFILIAL FROM FILIAL WHERE CDFILIAL = '0001'");
  connection.reset();
  EXPECT_EQ(first_column(*statement), std::vector<std::string>{"0001"});
}

}  // namespace
}  // namespace host::db
