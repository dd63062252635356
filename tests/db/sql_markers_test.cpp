/*
 * Checks how named markers such as :P_X are found in SQL text and rewritten into the placeholders
 * an engine takes. The tables pair a text with the names or the converted text expected, and the
 * loops run each row and print its label on failure. Listing gives distinct names, the positional
 * form gives "?" with the name behind each one, and the numbered form gives $1, $2 with one number
 * per name. It is text work alone: no database is opened.
 */
#include "host/db/sql_markers.h"

#include <gtest/gtest.h>

namespace host::db {
namespace {

using Names = std::vector<std::string>;

struct MarkerCase {
  const char* what;
  const char* sql;
  Names markers;
};

// A name is listed once, where it first appears, whatever its case: :P_T, :p_t, :P_X, :P_T give
// P_T, P_X. A name may begin with an underscore but not with a digit, so ":1 || :_A9" yields only
// _A9.
const MarkerCase marker_cases[] = {
    {"plain", "SELECT * FROM FILIAL WHERE CDFILIAL = :P_CDFILIAL", {"P_CDFILIAL"}},
    {"order of first appearance", "WHERE B = :B AND A = :A", {"B", "A"}},
    {"repeated, any case", "(:P_T = 'T' OR :p_t = 'S') AND X = :P_X AND :P_T IS NULL", {"P_T", "P_X"}},
    {"inside a literal", "WHERE H = '10:30' AND C = :C", {"C"}},
    {"doubled quote keeps the literal open", "WHERE N = 'it''s :NOT' AND C = :C", {"C"}},
    {"quoted identifier", R"(SELECT "A:B" FROM T WHERE X = :X)", {"X"}},
    {"line comment", "SELECT 1 -- at 08:30 :NOT\nFROM T WHERE X = :X", {"X"}},
    {"block comment", "SELECT /* :NOT\n :NEITHER */ :X", {"X"}},
    {"cast operator", "SELECT :P_DT::date, x::text FROM T", {"P_DT"}},
    {"digits after a colon", "SELECT '1' || :1 || :_A9", {"_A9"}},
    {"unterminated literal", "SELECT :A, 'open :B", {"A"}},
    {"marker at the very end", "X=:END", {"END"}},
    {"lone colon", "SELECT : FROM T", {}},
};

TEST(SqlMarkers, FindsMarkersOutsideLiteralsCommentsAndCasts) {
  for (const MarkerCase& c : marker_cases) {
    EXPECT_EQ(parameter_markers(c.sql), c.markers) << c.what;
  }
}

struct PositionalCase {
  const char* what;
  const char* sql;
  const char* positional;
  Names order;
};

// Here the order has one entry per "?" and keeps each spelling, so values can be bound by
// position: :P_T, :P_L, :p_t give three entries. A dropped comment leaves one space, which keeps
// its neighbours apart, and the newline after a line comment stays.
const PositionalCase positional_cases[] = {
    {"each occurrence bound", "(:P_T = 'T' OR :P_L LIKE :p_t)", "(? = 'T' OR ? LIKE ?)", {"P_T", "P_L", "p_t"}},
    {"literals kept", "WHERE H = '10:30?' AND C = :C", "WHERE H = '10:30?' AND C = ?", {"C"}},
    {"casts kept", "SELECT :A::date", "SELECT ?::date", {"A"}},
    {"comments dropped", "SELECT :A -- why? at 08:30\nFROM T /* :B? */", "SELECT ?  \nFROM T  ", {"A"}},
    {"hints kept", "SELECT /*+ INDEX(T) */ :A", "SELECT /*+ INDEX(T) */ ?", {"A"}},
    {"no marker", "SELECT 1", "SELECT 1", {}},
};

// The conversion reads the text as the engine does, the same reading the
// read-only check makes: what one calls a comment or a literal, so does the other.
struct DialectCase {
  const char* what;
  SqlDialect dialect;
  const char* sql;
  const char* positional;
};

const DialectCase dialect_cases[] = {
    {"nested comment", SqlDialect::Postgresql, "SELECT 1 /* /* */ ; :X */ , :Y", "SELECT 1   , ?"},
    {"flat comment", SqlDialect::Firebird, "SELECT 1 /* /* */ , :Y", "SELECT 1   , ?"},
    {"E'' with a backslash quote", SqlDialect::Postgresql, "SELECT E'\\' :NOT -- ', :Y", "SELECT E'\\' :NOT -- ', ?"},
    {"dollar quote with -- and /*", SqlDialect::Postgresql, "SELECT $b$ -- :NOT /* $b$, :Y",
     "SELECT $b$ -- :NOT /* $b$, ?"},
    {"U& literal", SqlDialect::Postgresql, "SELECT U&'d\\0061t:NOT', :Y", "SELECT U&'d\\0061t:NOT', ?"},
    {"q quote", SqlDialect::Firebird, "SELECT q'{it's :NOT}', :Y FROM RDB$DATABASE",
     "SELECT q'{it's :NOT}', ? FROM RDB$DATABASE"},
    {"brackets and backticks", SqlDialect::Sqlite, "SELECT [a:NOT'], `b:NOT'`, :Y", "SELECT [a:NOT'], `b:NOT'`, ?"},
    {"-- inside a literal", SqlDialect::Standard, "SELECT '-- :NOT', :Y", "SELECT '-- :NOT', ?"},
};

// Each row leaves :Y as its only marker, so one expected list serves both functions.
TEST(SqlMarkers, ReadTheTextInTheEnginesDialect) {
  for (const DialectCase& c : dialect_cases) {
    Names order;
    EXPECT_EQ(to_positional(c.sql, order, c.dialect), c.positional) << c.what;
    EXPECT_EQ(order, Names{"Y"}) << c.what;
    EXPECT_EQ(parameter_markers(c.sql, c.dialect), Names{"Y"}) << c.what;
  }
}

// A and B take 1 and 2 when first met; :b and the second :A reuse them. Unlike the positional
// form, this one keeps the comment, and the :C inside it takes no number.
TEST(SqlMarkers, NumbersEachNameOnceForPostgresql) {
  EXPECT_EQ(to_numbered("WHERE A = :A AND (:B IS NULL OR B = :b) AND '$1' <> :A /* :C */"),
            "WHERE A = $1 AND ($2 IS NULL OR B = $2) AND '$1' <> $1 /* :C */");
}

TEST(SqlMarkers, RewritesMarkersToPositionalPlaceholders) {
  for (const PositionalCase& c : positional_cases) {
    // Starts filled to show that the call replaces the list instead of adding to it.
    Names order{"stale"};
    EXPECT_EQ(to_positional(c.sql, order), c.positional) << c.what;
    EXPECT_EQ(order, c.order) << c.what;
  }
}

}  // namespace
}  // namespace host::db
