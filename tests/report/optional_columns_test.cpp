// The text side of optional columns: which references of a statement stand
// for an absent column, and which names, types and statements a definition
// may give for them.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/report/engine/optional_columns.h"
#include "host/report/engine/report_error.h"

namespace {

using host::db::SqlDialect;
using host::report::OptionalColumn;

OptionalColumn access_column() {
  OptionalColumn column;
  column.table = "PRESCDIETA";
  column.column = "IDVIAINFUSAO";
  column.alias = "P";
  column.type = "CHAR(1)";
  return column;
}

TEST(OptionalColumns, OnlyReferencesToTheColumnItselfBecomeANull) {
  struct Case {
    const char* sql;
    const char* absent;  // the text run where the column is absent
  };
  const Case cases[] = {
      {"SELECT P.IDVIAINFUSAO AS IDVIAINFUSAO FROM PRESCDIETA P",
       "SELECT CAST(NULL AS CHAR(1)) AS IDVIAINFUSAO FROM PRESCDIETA P"},
      {"SELECT p.idviainfusao AS X, P . IDVIAINFUSAO FROM PRESCDIETA P",
       "SELECT CAST(NULL AS CHAR(1)) AS X, CAST(NULL AS CHAR(1)) FROM PRESCDIETA P"},
      // Not the column: a text, a comment, longer names, another table's.
      {"SELECT 'P.IDVIAINFUSAO' AS T FROM PRESCDIETA P", nullptr},
      {"SELECT P.IDVIA -- P.IDVIAINFUSAO\nFROM PRESCDIETA P", nullptr},
      {"SELECT P.IDVIAINFUSAO2, XP.IDVIAINFUSAO, S.P.IDVIAINFUSAO, P.IDVIA FROM PRESCDIETA P", nullptr},
      {"SELECT /* P.IDVIAINFUSAO */ 1 FROM PRESCDIETA P", nullptr},
  };
  // The control: with no column absent, the statement must come back exactly as written, even
  // where it reads the column.
  const std::vector<const OptionalColumn*> none;
  const auto column = access_column();
  const std::vector<const OptionalColumn*> absent{&column};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    for (const auto dialect : {SqlDialect::Sqlite, SqlDialect::Postgresql, SqlDialect::Firebird, SqlDialect::Strict}) {
      // A null `absent` stands for two expectations at once: the text comes back unchanged, and
      // `reads_column` says no. In the first case the alias after AS stays, since only a name
      // behind the qualifier P counts. In the second, lower case and the spaces around the dot
      // still match, and the whole run from P to the column name gives way to the cast.
      EXPECT_EQ(host::report::with_columns_absent(c.sql, absent, dialect), c.absent != nullptr ? c.absent : c.sql);
      EXPECT_EQ(host::report::reads_column(c.sql, column, dialect), c.absent != nullptr);
      EXPECT_EQ(host::report::with_columns_absent(c.sql, none, dialect), c.sql);
    }
  }
}

TEST(OptionalColumns, OnlyPlainNamesAndTypesReachAStatement) {
  for (const char* name : {"IDVIAINFUSAO", "P", "D2", "QT_OSMOL"})
    EXPECT_TRUE(host::report::plain_sql_name(name)) << name;
  // A name starts with a letter and is a single bare word: a leading digit, a dot, a space, a
  // quote or a comment mark each rule it out, and so does an empty text.
  for (const char* name : {"", "2D", "P.X", "X Y", "X;", "\"X\"", "X--"})
    EXPECT_FALSE(host::report::plain_sql_name(name)) << name;
  for (const char* type : {"CHAR(1)", "NUMERIC(6,1)", "DOUBLE PRECISION", "INTEGER", "VARCHAR(60)"})
    EXPECT_TRUE(host::report::plain_sql_type(type)) << type;
  // The type is written as it stands inside CAST(NULL AS ...), so one that closes the parenthesis
  // itself would add to the select list: "CHAR(1)) AS X, (SELECT 1" would give CAST(NULL AS
  // CHAR(1)) AS X, (SELECT 1). Stray spaces, a missing second number and an overlong length are
  // refused too.
  for (const char* type : {"", "CHAR(1)) AS X, (SELECT 1", "CHAR(1); DROP TABLE X", "NUMERIC(6,)", "CHAR (1)",
                           "CHAR(1) ", "(1)", "CHAR(123456)", "INTEGER --"})
    EXPECT_FALSE(host::report::plain_sql_type(type)) << type;
}

// The bundled labels declare their optional columns; each broken form of
// the declaration is refused naming its key.
TEST(OptionalColumns, ADefinitionDeclaresThemSoundlyOrIsRefused) {
  const auto bundled = host::report::load_definition(std::filesystem::path(VMQ_REPORTS_DIR) / "VMQ350.2.json");
  ASSERT_EQ(bundled.main_query().optional_columns.size(), 2u);
  // Written out as JSON and read back, the declarations must survive; the second one's qualifier
  // and type are compared by value.
  const auto again = host::report::definition_from_json(host::report::definition_to_json(bundled), "again");
  ASSERT_EQ(again.main_query().optional_columns.size(), 2u);
  EXPECT_EQ(again.main_query().optional_columns[1].qualifier(), "D");
  EXPECT_EQ(again.main_query().optional_columns[1].type, "NUMERIC(6,1)");

  struct Case {
    const char* what;
    // The lambdas capture nothing, so each converts to this plain function pointer.
    void (*edit)(host::report::QueryDefinition&);
    const char* key;
  };
  const Case cases[] = {
      {"a type that is more than a type", [](auto& q) { q.optional_columns[0].type = "CHAR(1)) AS X, (SELECT 1"; },
       "optional_columns[0].type"},
      {"a name that is more than a name", [](auto& q) { q.optional_columns[1].column = "QTOSMOLARIDADE X"; },
       "optional_columns[1].column"},
      {"an alias that is more than a name", [](auto& q) { q.optional_columns[0].alias = "P.X"; },
       "optional_columns[0].alias"},
      {"one engine's text that does not read it",
       [](auto& q) {
         // 14 is the length of "P.IDVIAINFUSAO". Only the first reference is replaced, and both
         // `at` and `replace` throw if the firebird text or the reference is gone from the bundled
         // definition.
         auto& sql = q.engine_sql.at("firebird");
         sql.replace(sql.find("P.IDVIAINFUSAO"), 14, "NULL");
       },
       "sql_firebird"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case edits its own copy, so that one broken key can not be reported in place of the
    // next.
    auto broken = bundled;
    for (auto& query : broken.queries) {
      if (query.main) c.edit(query);
    }
    try {
      host::report::validate_definition(broken, "broken");
      // Reached only when validation let the edit through; it records a failure and the remaining
      // cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const host::report::DefinitionError& error) {
      EXPECT_NE(std::string(error.what()).find(c.key), std::string::npos) << error.what();
    }
  }
}

}  // namespace
