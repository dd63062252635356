#include "host/db/read_only_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/db/driver.h"
#include "sqlite_fixture.h"

namespace host::db {
namespace {

struct Case {
  const char* engine;
  const char* sql;
  bool accepted;
};

TEST(ReadOnlyCheck, OneQueryPassesAndAnythingElseIsRefusedAsTheEngineReadsIt) {
  const Case cases[] = {
      {"sqlite", "SELECT 1", true},
      {"sqlite", "  (SELECT 1) UNION (SELECT 2)", true},
      {"sqlite", "with x as (select 1 as n) select n from x;  -- done\n", true},
      {"sqlite", "SELECT 'DELETE FROM T; UPDATE' AS A, \"INTO\" FROM T /* DROP; */", true},
      {"sqlite", "SELECT [update], `delete` FROM T", true},
      {"sqlite", "SELECT REPLACE(NMFILIAL, 'a', 'b') FROM FILIAL", true},
      {"postgresql", "SELECT $$ ; DELETE FROM t $$, $q$ it's $q$ FROM t", true},
      {"postgresql", "SELECT E'\\' ; DELETE', $1 FROM t", true},
      {"postgresql", "SELECT 1 /* nested /* ; DELETE */ still comment */", true},
      {"firebird", "SELECT q'{ ; DELETE }' FROM RDB$DATABASE", true},
      {"sqlite", "UPDATE FILIAL SET NMFILIAL = 'x'", false},
      {"sqlite", "DELETE FROM FILIAL", false},
      {"sqlite", "VACUUM INTO '/tmp/copy.db'", false},
      {"sqlite", "ATTACH DATABASE '/tmp/x.db' AS x", false},
      {"sqlite", "PRAGMA writable_schema = 1", false},
      {"sqlite", "SELECT 1; DELETE FROM FILIAL", false},
      {"sqlite", "SELECT 1 -- comment\n; DELETE FROM FILIAL", false},
      {"sqlite", "SELECT ';' ; DELETE FROM FILIAL", false},
      {"sqlite", "SELECT 1;;", true},
      {"sqlite", "SELECT [x'] ; DELETE FROM FILIAL --']", false},
      {"postgresql", "WITH d AS (DELETE FROM t RETURNING *) SELECT * FROM d", false},
      {"postgresql", "SELECT * INTO copy_of_t FROM t", false},
      {"postgresql", "SELECT * FROM t FOR UPDATE", false},
      {"postgresql", "SELECT set_config('default_transaction_read_only','off',false); UPDATE t SET n = 2", false},
      {"postgresql", "SELECT $a$ x $a$; DELETE FROM t", false},
      {"postgresql", "SELECT E'\\''; DELETE FROM t --'", false},
      {"postgresql", "SELECT 1 /* /* */ ; DELETE FROM t */", true},
      {"firebird", "SELECT 1 /* /* */ ; DELETE FROM t */", false},
      {"firebird", "EXECUTE BLOCK AS BEGIN DELETE FROM t; END", false},
      {"odbc", "{call drop_everything}", false},
      {"sqlite", "SELECT 'open", false},
      {"sqlite", "SELECT 1 /* open", false},
      {"postgresql", "SELECT $$ open", false},
      {"sqlite", "", false},
      {"sqlite", " ; ", false},
      {"sqlite", "-- only a comment", false},
  };
  for (const auto& c : cases) {
    const auto refusal = read_only_refusal(c.sql, c.engine);
    EXPECT_EQ(!refusal.has_value(), c.accepted) << c.engine << ": " << c.sql
                                                << (refusal ? " refused: " + describe(*refusal) : " accepted");
  }
}

TEST(ReadOnlyCheck, TheMessageNamesTheEngineTheReasonAndTheStatement) {
  try {
    require_read_only_query("DELETE FROM FILIAL", "postgresql");
    ADD_FAILURE() << "accepted";
  } catch (const DatabaseError& error) {
    const std::string message = error.what();
    for (const char* part : {"postgresql", "refused", "DELETE", "DELETE FROM FILIAL"})
      EXPECT_NE(message.find(part), std::string::npos) << message;
  }
}

// Beyond the text: the engine's own verdict under an authorizer that lets
// nothing but reading through.
TEST(ReadOnlySqlite, TheEngineRefusesWhatTheTextCheckCanNotSee) {
  test::TempDatabase fixture{test::lookup_schema};
  const auto connection = open_connection({.engine = "sqlite", .database = fixture.path()});
  const auto copy = fixture.directory() / "copy.db";
  for (const char* sql : {"SELECT load_extension('/lib/x86_64-linux-gnu/libc.so.6')",
                          "SELECT * FROM pragma_wal_checkpoint", "SELECT * FROM pragma_table_info('FILIAL')", "SELECT writefile('/tmp/x', 'y')"}) {
    EXPECT_THROW(
        {
          const auto statement = connection->prepare(sql);
          statement->step();
        },
        DatabaseError)
        << sql;
  }
  const auto reading = connection->prepare("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 3) "
                                           "SELECT COUNT(*) FROM N, FILIAL");
  ASSERT_TRUE(reading->step());
  EXPECT_EQ(reading->column_text(0), "9");
  EXPECT_THROW(connection->prepare("VACUUM INTO '" + copy.string() + "'"), DatabaseError);
  EXPECT_FALSE(std::filesystem::exists(copy));
}

}  // namespace
}  // namespace host::db
