/*
 * Checks that only a single reading query gets through, at two levels. read_only_refusal judges
 * the text by the rules of the named engine and returns either nothing or a refusal that describe
 * puts into words; require_read_only_query throws instead. The last test goes through a real
 * SQLite connection, where statements that look like plain queries must still fail. The engine
 * matters throughout, because the same characters can be a comment or literal to one and a second
 * statement to another.
 */
#include "host/db/read_only_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/db/driver.h"
#include "sqlite_fixture.h"

namespace host::db {
namespace {

// One statement as one engine would read it; accepted means that read_only_refusal returns no
// value.
struct Case {
  const char* engine;
  const char* sql;
  bool accepted;
};

// Words count by where they stand. DELETE inside a literal, a quoted name or a comment is
// harmless, and REPLACE passes as a function call, but a DELETE inside WITH or an INTO after the
// select list is refused. Trailing separators pass, as in 'SELECT 1;;', while a text without any
// statement does not. A literal or comment left open is refused, since its end can not be
// determined.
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
      // A second statement hidden where one reader sees a comment or a
      // literal and the engine does not, or the other way round.
      {"postgresql", "SELECT 1 AS X /* /* */ ; COMMIT; BEGIN READ WRITE; DELETE FROM t; COMMIT -- */", true},
      {"postgresql", "SELECT 1 AS X /* /* */ */ ; COMMIT; DELETE FROM t", false},
      {"postgresql", "SELECT E'\\\\';DELETE FROM t;--'", false},
      {"postgresql", "SELECT e'\\';DELETE FROM t;--'", true},
      {"postgresql", "SELECT U&'\\0041' || 'x'; DELETE FROM t", false},
      {"postgresql", "SELECT $f$ -- $f$; DELETE FROM t", false},
      {"postgresql", "SELECT $1; DELETE FROM t --$1", false},
      {"odbc", "SELECT 2 AS [Y'];INSERT INTO t VALUES (1);--']", false},
      {"odbc", "SELECT 2 AS `Y'`;DELETE FROM t;--'`", false},
      {"odbc", "SELECT $$ ; DELETE FROM t $$", false},
      {"odbc", "SELECT E'\\';DELETE FROM t;--'", false},
      {"odbc", "SELECT 'a' /* /* */ ; DELETE FROM t */", false},
      {"odbc", "SELECT CDFILIAL, 'it''s' FROM FILIAL -- ok", true},
      {"firebird", "SELECT q'{ ' ; }' ; DELETE FROM t", false},
      {"sqlite", "SELECT [a] FROM t WHERE x = 'DELETE'", true},
      // Functions that act outside the transaction, on every engine that has them.
      {"sqlite", "SELECT load_extension('/tmp/x.so', 'init')", false},
      {"sqlite", "SELECT hex(fts3_tokenizer('simple'))", false},
      {"odbc", "SELECT LOAD_EXTENSION('/tmp/x.so')", false},
      {"postgresql", "SELECT dblink_exec('dbname=x', 'DELETE FROM t')", false},
      {"postgresql", "SELECT * FROM dblink('dbname=x', 'SELECT 1') AS r(n int)", false},
      {"postgresql", "SELECT pg_advisory_lock(1)", false},
      {"postgresql", "SELECT pg_catalog.pg_try_advisory_xact_lock(1)", false},
      {"postgresql", "SELECT \"pg_advisory_lock\"(1)", false},
      {"postgresql", "SELECT U&\"pg\\005fadvisory_lock\"(1)", false},
      {"postgresql", "SELECT pg_terminate_backend(1), pg_cancel_backend(1)", false},
      {"postgresql", "SELECT lo_import('/etc/passwd')", false},
      {"postgresql", "SELECT query_to_xml('SELECT pg_advisory_lock(1)', true, true, '')", false},
      {"postgresql", "SELECT pg_read_file('/etc/passwd')", false},
      {"postgresql", "SELECT n AS lo_size, dblink_name FROM t", true},
      {"postgresql", "SELECT * FROM generate_series(1, 3) g", true},
      {"firebird", "SELECT GEN_ID(G, 1) FROM RDB$DATABASE", false},
      {"firebird", "SELECT NEXT VALUE FOR G FROM RDB$DATABASE", false},
      {"firebird", "SELECT RDB$SET_CONTEXT('USER_SESSION', 'K', 'V') FROM RDB$DATABASE", false},
      {"firebird", "SELECT RDB$GET_CONTEXT('SYSTEM', 'DB_NAME') FROM RDB$DATABASE", true},
      {"firebird", "SELECT * FROM WRITER_PROC(1)", false},
      {"firebird", "SELECT A.N FROM RDB$DATABASE D JOIN WRITER_PROC(1) A ON 1 = 1", false},
      {"firebird", "SELECT A.N FROM RDB$DATABASE D, WRITER_PROC(1) A", false},
      {"firebird", "SELECT COALESCE(N, 0), UPPER(X) FROM T WHERE TRIM(X) = 'A'", true},
      {"odbc", "SELECT * FROM WRITER_PROC(1)", false},
  };
  // Function names are refused when called, not when they merely resemble a column: 'n AS lo_size,
  // dblink_name' passes. Quoting does not hide a call either, and in U&"pg\005fadvisory_lock" the
  // escape \005f is an underscore, which makes it the same name as the plain spelling.
  for (const auto& c : cases) {
    const auto refusal = read_only_refusal(c.sql, c.engine);
    // EXPECT rather than ASSERT, so that one run reports each row that disagrees, together with
    // the reason given for the refusal.
    EXPECT_EQ(!refusal.has_value(), c.accepted) << c.engine << ": " << c.sql
                                                << (refusal ? " refused: " + describe(*refusal) : " accepted");
  }
}

// A selectable procedure runs code the check can not read: only the ones
// the site lists may be called, in any case.
TEST(ReadOnlyCheck, ASelectableProcedureRunsOnlyWhereTheSiteListsIt) {
  // Two rule sets for the same statement: the first allows no procedure, the second allows one,
  // written in lower case although the statement calls it in upper case.
  const QueryRules none{SqlDialect::Firebird, {}};
  const QueryRules listed{SqlDialect::Firebird, {"report_rows"}};
  const char* sql = "SELECT R.N FROM RDB$DATABASE D JOIN REPORT_ROWS(1) R ON 1 = 1";
  const auto refused = read_only_refusal(sql, none);
  ASSERT_TRUE(refused.has_value());
  // The refusal names both the procedure and the setting, so whoever reads it knows what to list.
  EXPECT_EQ(describe(*refused), "it calls the procedure REPORT_ROWS, which the setting allowed_procedures does not list");
  EXPECT_FALSE(read_only_refusal(sql, listed).has_value());
  // Listing one procedure admits neither another one nor, in the next check, a GEN_ID call in the
  // same statement, which would change a generator.
  EXPECT_TRUE(read_only_refusal("SELECT * FROM OTHER_ROWS(1)", listed).has_value());
  EXPECT_TRUE(read_only_refusal("SELECT GEN_ID(G, 1) FROM REPORT_ROWS(1)", listed).has_value());
  // Without arguments a procedure reads like a table: the names the
  // database holds as procedures tell them apart.
  const QueryRules known{SqlDialect::Firebird, {"REPORT_ROWS"}, {"REPORT_ROWS", "OTHER_ROWS"}};
  EXPECT_FALSE(read_only_refusal("SELECT N FROM REPORT_ROWS", known).has_value());
  EXPECT_TRUE(read_only_refusal("SELECT N FROM FILIAL F, other_rows O", known).has_value());
  EXPECT_FALSE(read_only_refusal("SELECT N FROM FILIAL", known).has_value());
}

TEST(ReadOnlyCheck, TheMessageNamesTheEngineTheReasonAndTheStatement) {
  try {
    // This form reports by exception, so its message must carry all that a user gets to see, the
    // statement included.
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
    // The block spans both prepare and step, so a refusal at either point satisfies the check.
    EXPECT_THROW(
        {
          const auto statement = connection->prepare(sql);
          statement->step();
        },
        DatabaseError)
        << sql;
  }
  // The counterpart to the refusals: recursion, a join and an aggregate must still work. N yields
  // 1, 2 and 3, and joined with the three rows of FILIAL that makes 9.
  const auto reading = connection->prepare("WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 3) "
                                           "SELECT COUNT(*) FROM N, FILIAL");
  ASSERT_TRUE(reading->step());
  EXPECT_EQ(reading->column_text(0), "9");
  EXPECT_THROW(connection->prepare("VACUUM INTO '" + copy.string() + "'"), DatabaseError);
  // The exception alone would not show that nothing was written first, so the file itself is
  // looked for.
  EXPECT_FALSE(std::filesystem::exists(copy));
}

}  // namespace
}  // namespace host::db
