/*
 * Tests the check that lets a single reading query through and refuses everything else, with each
 * engine's own reading of quotes, comments and parameters. read_only_refusal returns nothing for
 * an accepted text and a Refusal with a kind otherwise; describe turns that into words, and
 * require_read_only_query throws it as a DatabaseError. The rules come either from an engine name
 * or from a QueryRules value, to which a site adds the functions and procedures it allows and the
 * names its database holds. The last test goes past the text and asks a SQLite connection itself
 * to refuse.
 */
#include "host/db/read_only_check.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "host/db/driver.h"
#include "sqlite_fixture.h"

namespace host::db {
namespace {

// One row of a table: the engine whose reading applies, the statement, and whether the check must
// let it pass. The same text may stand twice with different answers for different engines.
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
  for (const auto& c : cases) {
    // The overload with an engine name applies that engine's default rules, with nothing allowed
    // by a site.
    const auto refusal = read_only_refusal(c.sql, c.engine);
    // The conditional matters: refusal holds a value only when the text was refused, and the
    // message is also built when a text was wrongly accepted.
    EXPECT_EQ(!refusal.has_value(), c.accepted)
        << c.engine << ": " << c.sql << (refusal ? " refused: " + describe(*refusal) : " accepted");
  }
}

// Texts a hand-written tokenizer read otherwise than the engine: the
// engine's own grammar reads them on PostgreSQL, and where a tokenizer must
// read (Firebird, ODBC) what it does not model refuses the text. Only
// functions known to act on their arguments alone pass anywhere.
TEST(ReadOnlyCheck, EachEngineReadsTheTextAsItsGrammarDoesAndAllowsOnlyKnownFunctions) {
  // PostgreSQL ends a line comment at a carriage return as well, so what follows --\r is live SQL
  // and its call counts. A plain or pg_catalog name is looked up among the known functions;
  // "UPPER" in quotes keeps its case and is another name. Operators and types follow the same
  // idea, since both can run functions: + and VARCHAR pass, OPERATOR(public.+) and my_domain do
  // not. SQLite reads $a(') as one parameter name, quote included, so that quote opens no literal
  // and the calls between two such names are live.
  const Case cases[] = {
      // PostgreSQL: the server's parser.
      {"postgresql", "SELECT 1 AS X --\r, dblink_exec('host=x', 'INSERT INTO probe VALUES (42)') AS Y\n", false},
      {"postgresql", "SELECT 1 AS X --\r, pg_advisory_lock(1) AS Y\n", false},
      {"postgresql", "SELECT 1 AS X -- a comment\r\n, upper('a') AS Y\n", true},
      {"postgresql", "SELECT \"dblink_exec\"('h', 'q')", false},
      {"postgresql", "SELECT public.upper('a')", false},
      {"postgresql", "SELECT pg_catalog.upper('a'), lower('B'), to_char(now(), 'DD/MM/YYYY')", true},
      {"postgresql", "SELECT \"UPPER\"('a')", false},
      {"postgresql", "SELECT set_config('role', 'postgres', false)", false},
      {"postgresql", "SET ROLE postgres", false},
      {"postgresql", "SELECT * FROM t FOR SHARE", false},
      {"postgresql", "SELECT * FROM t FOR KEY SHARE SKIP LOCKED", false},
      {"postgresql", "SELECT 1 INTO TEMP x", false},
      {"postgresql", "WITH d AS (UPDATE t SET n = 2 RETURNING n) SELECT n FROM d", false},
      {"postgresql", "WITH w AS (SELECT n FROM t) SELECT n FROM w", true},
      {"postgresql", "SELECT 1 OPERATOR(public.+) 1", false},
      {"postgresql", "SELECT 1 + 1, 'a' || 'b', 2 BETWEEN 1 AND 3, 'x' LIKE 'x%', 'x' SIMILAR TO 'y', 1 IN (1, 2)",
       true},
      {"postgresql", "SELECT 'a' <-> 'b'", false},
      {"postgresql", "SELECT 'a_b' LIKE 'a!_b' ESCAPE '!', 'x' AT TIME ZONE 'UTC', CURRENT_DATE, CURRENT_USER", true},
      {"postgresql", "SELECT n FROM t WHERE n === 1", false},
      {"postgresql", "SELECT 'x' COLLATE \"C\"", false},
      {"postgresql", "SELECT 'pg_advisory_lock'::regproc", false},
      {"postgresql", "SELECT CAST(1 AS my_domain)", false},
      {"postgresql", "SELECT CAST($1 AS VARCHAR(4)), CAST($2 AS DATE) + 1, $3::double precision, INTERVAL '1 minute'",
       true},
      {"postgresql", "SELECT * FROM t TABLESAMPLE SYSTEM (10)", false},
      {"postgresql", "SELECT * FROM generate_series(1, 3) g, LATERAL unnest(ARRAY[1, 2]) u", true},
      {"postgresql", "SELECT * FROM dblink('h', 'SELECT 1') AS r(n int)", false},
      {"postgresql", "SELECT (SELECT max(n) FROM t WHERE t.k = u.k) FROM u", true},
      {"postgresql", "SELECT n FROM t WHERE EXISTS (SELECT 1 FROM u WHERE lo_unlink(1) = 1)", false},
      {"postgresql", "SELECT count(*) FILTER (WHERE pg_terminate_backend(1)) FROM t", false},
      {"postgresql", "SELECT row_number() OVER (ORDER BY n), sum(n) OVER (PARTITION BY k) FROM t", true},
      {"postgresql", "SELECT EXTRACT(DAY FROM d), TRIM(x), SUBSTRING(x FROM 1 FOR 2), POSITION('a' IN x) FROM t", true},
      {"postgresql", "SELECT xmlparse(document '<a/>')", false},
      {"postgresql", "SELECT 1; SELECT 2", false},
      {"postgresql", "SELECT FROM WHERE", false},
      {"postgresql", "/* only a comment */", false},
      // SQLite's Tcl-style parameters: $a(...), @a(...), #a(...), :a(...).
      {"odbc", "SELECT $a(:P_CDFILIAL'),load_extension('evil.so'),$a(?') AS X", false},
      {"odbc", "SELECT @a(:P_CDFILIAL'),load_extension('evil.so'),@a(?') AS X", false},
      {"odbc", "SELECT #a(:P_CDFILIAL'),load_extension('evil.so'),#a(?') AS X", false},
      {"sqlite", "SELECT $a(') AS Y, hex(fts3_tokenizer('simple')) AS X, $a(') AS Z", false},
      {"sqlite", "SELECT :a(') AS Y, hex(fts3_tokenizer('simple')) AS X, :b(') AS Z", false},
      {"sqlite", "SELECT date(DTPRESC, '-1 day'), strftime('%d/%m/%Y', DTPRESC), instr(A, B) FROM T", true},
      {"sqlite", "SELECT randomblob(1000000000)", false},
      {"sqlite", "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 3) SELECT I FROM N", true},
      // Firebird and ODBC: what the tokenizer does not model refuses the text.
      {"firebird", "SELECT 1 AS X --\r, GEN_ID(G, 1) AS Y\n FROM RDB$DATABASE", false},
      {"firebird", "SELECT 1 AS X -- a comment\r\n FROM RDB$DATABASE", true},
      {"firebird", "SELECT RDB$GET_CONTEXT('SYSTEM', 'DB_NAME') AS X FROM RDB$DATABASE", true},
      {"firebird", "SELECT @a FROM RDB$DATABASE", false},
      {"firebird", "SELECT #a FROM RDB$DATABASE", false},
      {"firebird", "SELECT ? FROM RDB$DATABASE", false},
      {"firebird", "SELECT 1 FROM RDB$DATABASE WHERE 'a' = \\'a'", false},
      {"firebird", "SELECT `a` FROM RDB$DATABASE", false},
      {"firebird", "SELECT [a] FROM RDB$DATABASE", false},
      {"firebird", "SELECT 1 FROM RDB$DATABASE\x1b", false},
      {"firebird", "SELECT N FROM T WITH LOCK", false},
      {"firebird", "SELECT N FROM T WHERE K IN (SELECT K FROM U) ORDER BY N ROWS 1 TO 2", true},
      {"firebird", "SELECT MY_UDF(N) FROM T", false},
      {"firebird", "SELECT \"UPPER\"(N) FROM T", false},
      {"firebird", "SELECT PKG.FN(N) FROM T", false},
      {"firebird",
       "SELECT LPAD(CAST(EXTRACT(DAY FROM D) AS VARCHAR(2)), 2, '0'), POSITION('a' IN X), "
       "LEFT(CAST(DATEADD(MINUTE, 1, CAST(D AS TIMESTAMP)) AS VARCHAR(24)), 16) FROM T",
       true},
      {"firebird", "WITH X (A) AS (SELECT 1 FROM RDB$DATABASE) SELECT A FROM X", true},
      {"firebird", "SELECT N FROM T PLAN (T INDEX (T_PK)) ORDER BY N", true},
      {"firebird", "SELECT T.A FROM (SELECT 1 FROM RDB$DATABASE) AS T (A)", true},
      {"odbc", "SELECT {fn USER()} FROM T", false},
      {"odbc", "SELECT 'a\\' AS A, ' , evil(), ' AS Z --'", false},
      {"odbc", "SELECT A FROM T WHERE B = 'x' -- done?\n", true},
  };
  for (const auto& c : cases) {
    const auto refusal = read_only_refusal(c.sql, c.engine);
    // A refusal is compared only by its presence here; the tests below check its kind and wording.
    EXPECT_EQ(!refusal.has_value(), c.accepted)
        << c.engine << ": " << c.sql << (refusal ? " refused: " + describe(*refusal) : " accepted");
  }
}

// Nesting beyond what the parser or the reader of its tree goes is refused,
// never a crash; a query of ordinary depth passes.
TEST(ReadOnlyCheck, APostgresqlStatementTooDeepToReadIsRefused) {
  // Builds additions nested to the given depth: 2 gives SELECT 1 + (1 + (1)). The parentheses
  // always balance, so depth is the only thing that can make the text unreadable.
  const auto nested = [](int depth) {
    std::string sql = "SELECT ";
    for (int i = 0; i < depth; ++i) sql += "1 + (";
    sql += "1";
    sql += std::string(static_cast<std::size_t>(depth), ')');
    return sql;
  };
  // The shallow query shows that the shape itself is accepted, so the refusal of the deep one
  // comes from its depth alone.
  EXPECT_FALSE(read_only_refusal(nested(20), "postgresql").has_value());
  const auto refusal = read_only_refusal(nested(5000), "postgresql");
  ASSERT_TRUE(refusal.has_value());
  // The kind matters as much as the refusal: the text must be reported as one that could not be
  // read, not as a forbidden function or statement.
  EXPECT_EQ(refusal->kind, Refusal::Kind::Unreadable) << describe(*refusal);
}

// Each case runs twice with the same text: first under the engine's default rules, where the
// unknown function is refused by name, then with that name allowed, where nothing else may stand
// in the way.
TEST(ReadOnlyCheck, ARefusedFunctionIsNamedAndTheSiteMayAllowIt) {
  struct Allowing {
    const char* engine;
    const char* sql;
    // The name as the message spells it. ODBC reports vmq_rows in upper case, PostgreSQL keeps it
    // in lower case, and a function called with its schema is named with the schema.
    const char* named;
  };
  const Allowing cases[] = {
      {"postgresql", "SELECT vmq_rows(1) AS X", "vmq_rows"},
      {"postgresql", "SELECT * FROM report.vmq_rows(1) AS X", "report.vmq_rows"},
      {"sqlite", "SELECT VMQ_ROWS(1) AS X", "VMQ_ROWS"},
      {"firebird", "SELECT VMQ_ROWS(1) AS X FROM RDB$DATABASE", "VMQ_ROWS"},
      {"odbc", "SELECT vmq_rows(1) AS X", "VMQ_ROWS"},
  };
  for (const auto& c : cases) {
    // A fresh copy of the rules for each case, because the allowance added further down must not
    // reach the next one.
    QueryRules rules = rules_for(c.engine);
    const auto refused = read_only_refusal(c.sql, rules);
    ASSERT_TRUE(refused.has_value()) << c.engine << ": " << c.sql;
    // The kind tells the caller that the setting for functions is the one to look at, not the one
    // for procedures.
    EXPECT_EQ(refused->kind, Refusal::Kind::Function) << describe(*refused);
    EXPECT_NE(describe(*refused).find(c.named), std::string::npos) << describe(*refused);
    // The mixed case is deliberate: one spelling has to match both the lower-case and the
    // upper-case names of the table.
    rules.allowed_functions = {"Vmq_Rows"};
    // A call written with a schema is allowed under its full name, so report.vmq_rows replaces the
    // plain entry for that case.
    if (std::string_view(c.named).find('.') != std::string_view::npos) rules.allowed_functions = {c.named};
    const auto allowed = read_only_refusal(c.sql, rules);
    // googletest evaluates the streamed text only when the check fails, so allowed is dereferenced
    // only when it does hold a refusal.
    EXPECT_FALSE(allowed.has_value()) << c.engine << ": " << c.sql << ": " << describe(*allowed);
  }
}

// On Firebird a name the database holds as a procedure or a package is
// code wherever the text puts it: after a parenthesis, as a package's
// member, without arguments; and so is a function it declares.
TEST(ReadOnlyCheck, AFirebirdProcedurePackageOrDeclaredFunctionIsRefusedWhereverItStands) {
  // The rules are built up step by step through this test, and each assignment stays in force for
  // the checks after it. The order of the blocks therefore matters.
  QueryRules rules = rules_for("firebird");
  rules.known_procedures = {"AUTONOMOUS_WRITE"};
  rules.known_packages = {"PKG"};
  // None of these is a plain call after FROM: the name follows a join inside parentheses, opens a
  // parenthesis, stands in quotes, or is the package in front of a member. The lists of known
  // names are what gives them away.
  const char* refused[] = {
      "SELECT P.N AS X FROM (RDB$DATABASE CROSS JOIN AUTONOMOUS_WRITE P)",
      "SELECT P.N AS X FROM RDB$DATABASE LEFT JOIN (AUTONOMOUS_WRITE P) ON 1 = 1",
      "SELECT (SELECT N FROM \"AUTONOMOUS_WRITE\") AS X FROM RDB$DATABASE",
      "SELECT W.M AS X FROM PKG.W(1) W",
      "SELECT PKG.F(1) AS X FROM RDB$DATABASE",
  };
  for (const char* sql : refused) {
    const auto refusal = read_only_refusal(sql, rules);
    ASSERT_TRUE(refusal.has_value()) << sql;
    // PKG.F(1) is written like a function call in the select list, yet it too counts as a
    // procedure, because its package is known.
    EXPECT_EQ(refusal->kind, Refusal::Kind::Procedure) << sql << ": " << describe(*refusal);
  }
  // A function the database declares overrides the built-in one it is named after.
  rules.database_functions = {"LPAD"};
  // LPAD is accepted as a built-in under the default rules; here its name is on the database's own
  // list, and that takes precedence.
  EXPECT_EQ(read_only_refusal("SELECT LPAD('1', 2, '0') FROM RDB$DATABASE", rules)->kind, Refusal::Kind::Function);
  // RPAD is not declared by the database, so the built-in meaning holds and the call passes.
  // Declaring one function does not affect its neighbours.
  EXPECT_FALSE(read_only_refusal("SELECT RPAD('1', 2, '0') FROM RDB$DATABASE", rules).has_value());
  // Nor is a keyword taken for one when the database declares a function of
  // its name: where the tokenizer can not tell the clause from the call,
  // it refuses both.
  rules.database_functions = {"LPAD", "FIRST"};
  EXPECT_TRUE(read_only_refusal("SELECT N FROM T WHERE FIRST(1) = 1", rules).has_value());
  EXPECT_TRUE(read_only_refusal("SELECT FIRST (1) N FROM T", rules).has_value());
  // Under the default rules no function named FIRST is declared, so the same text is read as the
  // row-limiting clause and passes.
  EXPECT_FALSE(read_only_refusal("SELECT FIRST (1) N FROM T", rules_for("firebird")).has_value());
  // An entry in allowed_functions, matched in any case, outweighs the declaration by the database,
  // which is still in force here.
  rules.allowed_functions = {"lpad"};
  EXPECT_FALSE(read_only_refusal("SELECT LPAD('1', 2, '0') FROM RDB$DATABASE", rules).has_value());
  // A package member is listed with its package, a standalone procedure by its name alone, both in
  // any case.
  rules.allowed_procedures = {"PKG.W", "autonomous_write"};
  EXPECT_FALSE(read_only_refusal("SELECT W.M AS X FROM PKG.W(1) W", rules).has_value());
  EXPECT_FALSE(read_only_refusal("SELECT P.N FROM (RDB$DATABASE CROSS JOIN AUTONOMOUS_WRITE P)", rules).has_value());
  // Allowing PKG.W does not open the rest of the package: PKG.F is still refused.
  EXPECT_TRUE(read_only_refusal("SELECT PKG.F(1) AS X FROM RDB$DATABASE", rules).has_value());
}

// A selectable procedure runs code the check can not read: only the ones
// the site lists may be called, in any case.
TEST(ReadOnlyCheck, ASelectableProcedureRunsOnlyWhereTheSiteListsIt) {
  // The second value in these lists is the setting allowed_procedures; a third, used further down,
  // gives the names the database is known to hold as procedures.
  const QueryRules none{SqlDialect::Firebird, {}};
  const QueryRules listed{SqlDialect::Firebird, {"report_rows"}};
  const char* sql = "SELECT R.N FROM RDB$DATABASE D JOIN REPORT_ROWS(1) R ON 1 = 1";
  const auto refused = read_only_refusal(sql, none);
  ASSERT_TRUE(refused.has_value());
  // The whole sentence is compared, since it tells the reader which setting to change. The
  // procedure is named in upper case although the setting may list it in lower case.
  EXPECT_EQ(describe(*refused),
            "it calls the procedure REPORT_ROWS, which the setting allowed_procedures does not list");
  EXPECT_FALSE(read_only_refusal(sql, listed).has_value());
  // The argument list alone marks OTHER_ROWS as a procedure, so it is refused even though the
  // rules name no known procedures.
  EXPECT_TRUE(read_only_refusal("SELECT * FROM OTHER_ROWS(1)", listed).has_value());
  // A listed procedure does not excuse the rest of the statement: GEN_ID in the select list still
  // refuses it.
  EXPECT_TRUE(read_only_refusal("SELECT GEN_ID(G, 1) FROM REPORT_ROWS(1)", listed).has_value());
  // Without arguments a procedure reads like a table: the names the
  // database holds as procedures tell them apart.
  const QueryRules known{SqlDialect::Firebird, {"REPORT_ROWS"}, {"REPORT_ROWS", "OTHER_ROWS"}};
  // REPORT_ROWS is both known and listed, so it passes without arguments as it does with them.
  EXPECT_FALSE(read_only_refusal("SELECT N FROM REPORT_ROWS", known).has_value());
  // The name comes second in a comma list and in lower case; it still matches OTHER_ROWS, which is
  // known but not listed.
  EXPECT_TRUE(read_only_refusal("SELECT N FROM FILIAL F, other_rows O", known).has_value());
  // FILIAL is in neither list and counts as an ordinary table, so knowing some procedures does not
  // make every bare name suspect.
  EXPECT_FALSE(read_only_refusal("SELECT N FROM FILIAL", known).has_value());
}

TEST(ReadOnlyCheck, TheMessageNamesTheEngineTheReasonAndTheStatement) {
  try {
    // This form throws instead of returning the refusal, for callers that have no use for the
    // kind.
    require_read_only_query("DELETE FROM FILIAL", "postgresql");
    ADD_FAILURE() << "accepted";
  } catch (const DatabaseError& error) {
    const std::string message = error.what();
    // The word DELETE and the full statement are looked for separately, but the second contains
    // the first, so the statement in the message satisfies both.
    for (const char* part : {"postgresql", "refused", "DELETE", "DELETE FROM FILIAL"})
      EXPECT_NE(message.find(part), std::string::npos) << message;
  }
}

// Beyond the text: the engine's own verdict under an authorizer that lets
// nothing but reading through.
TEST(ReadOnlySqlite, TheEngineRefusesWhatTheTextCheckCanNotSee) {
  // A database of its own, with its directory at hand, so that the test can look for a file that a
  // statement might have left there.
  test::TempDatabase fixture{test::lookup_schema};
  const auto connection = open_connection({.engine = "sqlite", .database = fixture.path()});
  const auto copy = fixture.directory() / "copy.db";
  for (const char* sql :
       {"SELECT load_extension('/lib/x86_64-linux-gnu/libc.so.6')", "SELECT * FROM pragma_wal_checkpoint",
        "SELECT * FROM pragma_table_info('FILIAL')", "SELECT writefile('/tmp/x', 'y')"}) {
    // Preparing and stepping are wrapped together because the refusal may come at either point;
    // the test asks only that a DatabaseError stops the statement before it yields a result.
    EXPECT_THROW(
        {
          const auto statement = connection->prepare(sql);
          statement->step();
        },
        DatabaseError)
        << sql;
  }
  // The counterpart to the refusals: a recursive query over a real table must still run on the
  // same connection after them.
  const auto reading = connection->prepare(
      "WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 3) "
      "SELECT COUNT(*) FROM N, FILIAL");
  ASSERT_TRUE(reading->step());
  // N counts 1, 2, 3 and FILIAL has three rows, so the join without a condition gives 3 times 3,
  // or 9.
  EXPECT_EQ(reading->column_text(0), "9");
  // Refused on prepare already, without a step. The target lies in the fixture's directory, and
  // the next check makes sure that no copy was written there before the error.
  EXPECT_THROW(connection->prepare("VACUUM INTO '" + copy.string() + "'"), DatabaseError);
  EXPECT_FALSE(std::filesystem::exists(copy));
}

}  // namespace
}  // namespace host::db
