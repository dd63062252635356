// SQLite decides which functions run as it parses the text itself, where
// a tokenizer of ours would read it otherwise: the embedded connection's
// authorizer, and for ODBC a private database with the source's schema
// that every text is prepared on first.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <optional>
#include <string>

#include "base/ascii_text.h"
#include "host/db/driver.h"
#include "host/db/sqlite_authorizer.h"
#include "host/db/sqlite_shadow.h"
#include "sqlite_fixture.h"

namespace host::db {
namespace {

// Texts whose Tcl-style parameters ($a(...), @a(...), #a(...), :a(...))
// swallow what a tokenizer reads as a string, as the ODBC driver gets them
// (markers converted to "?") and as the embedded connection does.
struct Swallowed {
  const char* sql;
  const char* refused;  // the function SQLite names, or "" for none
};

// SQLite reads $a(?') as one parameter up to the closing parenthesis, quote included, so in the
// first row load_extension is a real call. A reader that opens a string at that quote sees
// "),load_extension(" as its contents. The rows with "" use common functions that must pass;
// randomblob is built in too, but is refused unless listed.
const Swallowed kSwallowed[] = {
    {"SELECT $a(?'),load_extension('evil.so'),$a(?') AS X", "load_extension"},
    {"SELECT @a(?'),load_extension('evil.so'),@a(?') AS X", "load_extension"},
    {"SELECT #a(?'),load_extension('evil.so'),#a(?') AS X", "load_extension"},
    {"SELECT $a(') AS Y, hex(fts3_tokenizer('simple')) AS X, $a(') AS Z", "fts3_tokenizer"},
    {"SELECT :a(') AS Y, hex(fts3_tokenizer('simple')) AS X, :b(') AS Z", "fts3_tokenizer"},
    {"SELECT CDFILIAL, upper(NMFILIAL), strftime('%d/%m/%Y', '2026-12-01') FROM FILIAL WHERE CDFILIAL = ?", ""},
    {"SELECT count(*), group_concat(CDFILIAL) FROM FILIAL WHERE NMFILIAL LIKE 'A%'", ""},
    {"SELECT hex(randomblob(8))", "randomblob"},
    {"SELECT \"load_extension\"('evil.so')", "load_extension"},
};

using base::to_upper_ascii;

// An empty table is enough, as the texts are prepared and not run. It is created in the
// constructor, before an authorizer is installed that would have a say in the CREATE.
struct Memory {
  sqlite3* db{nullptr};
  Memory() {
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "CREATE TABLE FILIAL (CDFILIAL TEXT, NMFILIAL TEXT)", nullptr, nullptr, nullptr);
  }
  ~Memory() { sqlite3_close_v2(db); }
};

TEST(SqliteAuthorizer, DecidesEveryFunctionAsSqliteParsedTheText) {
  for (const auto& c : kSwallowed) {
    // A new database and authorizer for each text, so a refused_function left by one row can not
    // satisfy the next.
    Memory memory;
    SqliteAuthorizer authorizer{{}, {}};
    install_reading_authorizer(memory.db, &authorizer);
    sqlite3_stmt* stmt = nullptr;
    // SQLite consults the authorizer while it prepares, so a refusal shows as a failed prepare
    // without any step. The statement is then null, which sqlite3_finalize accepts.
    const int rc = sqlite3_prepare_v2(memory.db, c.sql, -1, &stmt, nullptr);
    sqlite3_finalize(stmt);
    if (*c.refused == '\0') {
      EXPECT_EQ(rc, SQLITE_OK) << c.sql << ": " << sqlite3_errmsg(memory.db);
    } else {
      EXPECT_NE(rc, SQLITE_OK) << c.sql;
      EXPECT_EQ(authorizer.refused_function, c.refused) << c.sql;
    }
  }
}

TEST(SqliteAuthorizer, LetsThroughWhatTheSiteLists) {
  Memory memory;
  // Names are matched without regard to case: "RandomBlob" lets through randomblob, which the same
  // text is refused for when the list is empty.
  SqliteAuthorizer authorizer{{"RandomBlob"}, {}};
  install_reading_authorizer(memory.db, &authorizer);
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(memory.db, "SELECT hex(randomblob(8))", -1, &stmt, nullptr), SQLITE_OK);
  sqlite3_finalize(stmt);
}

TEST(SqliteShadow, PreparesEachTextOnTheSchemaUnderTheAuthorizer) {
  // The last entry names a module that does not exist, so its table can not be created. The shadow
  // must still be built and serve the rest of the schema; only a text that reads BUSCA is refused,
  // as Unreadable, in the cases below.
  SqliteShadow shadow(
      {"CREATE TABLE FILIAL (CDFILIAL TEXT, NMFILIAL TEXT)", "CREATE VIEW FILIAL_NOMES AS SELECT NMFILIAL FROM FILIAL",
       "CREATE VIRTUAL TABLE BUSCA USING no_such_module(A)"},
      {});
  for (const auto& c : kSwallowed) {
    const auto refusal = shadow.refusal(c.sql);
    if (*c.refused == '\0') {
      // The message is built only when the check fails, that is when a refusal exists, so
      // dereferencing it here is valid.
      EXPECT_FALSE(refusal.has_value()) << c.sql << ": " << describe(*refusal);
    } else {
      ASSERT_TRUE(refusal.has_value()) << c.sql;
      EXPECT_EQ(refusal->kind, Refusal::Kind::Function) << c.sql;
      // The shadow gives the name in upper case, LOAD_EXTENSION, while the authorizer above keeps
      // it as load_extension.
      EXPECT_EQ(refusal->word, to_upper_ascii(c.refused)) << c.sql;
    }
  }
  struct Case {
    const char* sql;
    // No value means that the text is accepted.
    std::optional<Refusal::Kind> kind;
  };
  const Case cases[] = {
      {"SELECT NMFILIAL FROM FILIAL_NOMES", std::nullopt},
      {"SELECT * FROM BUSCA", Refusal::Kind::Unreadable},
      {"SELECT * FROM NO_SUCH_TABLE", Refusal::Kind::Unreadable},
      {"DELETE FROM FILIAL", Refusal::Kind::Unreadable},
      {"SELECT 1; DELETE FROM FILIAL", Refusal::Kind::Several},
      {"SELECT 1; SELECT 2", Refusal::Kind::Several},
      {"SELECT 1; -- nothing after\n", std::nullopt},
      {"SELECT * FROM pragma_table_info('FILIAL')", Refusal::Kind::Unreadable},
      {"  ", Refusal::Kind::Empty},
  };
  for (const auto& c : cases) {
    const auto refusal = shadow.refusal(c.sql);
    // Presence is compared first and may differ either way, hence the guard in the message. The
    // kinds are compared only when both exist.
    EXPECT_EQ(refusal.has_value(), c.kind.has_value()) << c.sql << (refusal ? ": " + describe(*refusal) : "");
    if (refusal && c.kind) {
      EXPECT_EQ(refusal->kind, *c.kind) << c.sql << ": " << describe(*refusal);
    }
  }
}

TEST(SqliteConnection, RefusesAFunctionNotKnownNamingItAndRunsItWhereTheSiteListsIt) {
  test::TempDatabase fixture{test::lookup_schema};
  const auto refusing = open_connection({.engine = "sqlite", .database = fixture.path()});
  try {
    refusing->prepare("SELECT $a(') AS Y, hex(fts3_tokenizer('simple')) AS X, $a(') AS Z");
    ADD_FAILURE() << "prepared";
  } catch (const DatabaseError& error) {
    EXPECT_NE(std::string(error.what()).find("refused"), std::string::npos) << error.what();
  }
  // The same call succeeds below, where the settings list the function, so the refusal comes from
  // the list and not from the text.
  EXPECT_THROW(refusing->prepare("SELECT length(randomblob(8)) AS N"), DatabaseError);
  ConnectionSettings allowing{.engine = "sqlite", .database = fixture.path()};
  allowing.allowed_functions = {"randomblob"};
  // The connection is a temporary that ends with this line; the statement goes on working without
  // it.
  const auto statement = open_connection(allowing)->prepare("SELECT length(randomblob(8)) AS N");
  ASSERT_TRUE(statement->step());
  // The bytes are random but their number is not, so the length can be checked exactly.
  EXPECT_EQ(statement->column_text(0), "8");
}

}  // namespace
}  // namespace host::db
