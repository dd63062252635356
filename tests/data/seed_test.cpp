// The sample data must give every filter of the screen something to keep
// and something to drop; these tests fail when an edit of the seed quietly
// stops doing that.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data_test_support.h"

namespace vmq::data::testing {
namespace {

using Strings = std::vector<std::string>;

// The screen's own lookup statements, line for line.
const std::string service_lookup =
    "SELECT\n   CDSERVFILI,\n   NMSERVICO\nFROM\n   SERVICO\nWHERE\n"
    "   (CDFILIAL     = :P_CDFILIAL) AND\n   (IDTIPOSERV   = 'D')         AND\n   (IDTPSERVHOSP = '1')\n"
    "ORDER BY\n   CDSERVFILI";
// Kept with its trailing newline and space, so the test prepares the very text of the lookup.
const std::string diet_lookup =
    "SELECT\n   CDDIETPAD,\n   DSDIETPAD\nFROM\n   DIETPADR\nWHERE\n   IDFORMDIET = '2'\nORDER BY\n   CDDIETPAD\n ";
// Has no ORDER BY, so the rows come in whatever order SQLite scans the table.
const std::string branch_lookup = "SELECT\n   CDFILIAL,\n   NMFILIAL\nFROM\n   FILIAL\n ";

// Runs the service lookup for one branch and keeps the codes, dropping the names. A branch without
// matching services gives an empty list.
Strings services_listed_for(const SqliteDatabase& db, const std::string& branch) {
  auto rows = db.prepare(service_lookup);
  // SQLite's parameter names include the colon, so it is part of the name looked up.
  rows.bind(rows.parameter_index(":P_CDFILIAL"), branch);
  Strings codes;
  while (rows.step()) codes.push_back(rows.column_text(0));
  return codes;
}

TEST(SampleLookups, BranchesComeInTheDatabaseOrderNotTheCodeOrder) {
  const auto db = open_sample_database();
  // 0003 before 0002 shows that nothing sorted the rows. Reordering the seed, or adding an index
  // that covers both columns, may change this order.
  EXPECT_EQ(column_values(db, branch_lookup), (Strings{"0001", "0003", "0002", "A001"}));
  EXPECT_EQ(column_values(db, "SELECT NMFILIAL FROM FILIAL WHERE CDFILIAL = '0001'"), Strings{"Hospital Central"});
}

TEST(SampleLookups, ServiceListOffersOnlyDietServicesOfHospitalTypeOfTheBranchInCodeOrder) {
  const auto db = open_sample_database();
  // The last two cases are an empty and an unknown branch code: both must give an empty list, not
  // an error or the services of all branches.
  const struct {
    std::string branch;
    Strings listed;
  } cases[] = {
      {"0001", {"CIR01", "CLM01", "NEO01", "ONC01", "UTI01", "UTI02"}},
      {"0002", {"CLMN1", "PEDN1", "UTIN1"}},
      {"0003", {"CLMS1", "MATS1", "UTIS1"}},
      {"A001", {"CLMA1"}},
      {"", {}},
      {"9999", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("branch '" + c.branch + "'");
    EXPECT_EQ(services_listed_for(db, c.branch), c.listed);
  }
}

TEST(SampleLookups, EveryServiceFilterHasServicesItDrops) {
  const auto db = open_sample_database();
  // Branch 0001 holds one service dropped by each condition alone.
  EXPECT_EQ(column_values(db,
                          "SELECT CDSERVFILI FROM SERVICO WHERE CDFILIAL = '0001' AND IDTIPOSERV <> 'D' "
                          "AND IDTPSERVHOSP = '1' ORDER BY 1"),
            (Strings{"AMB01", "LAB01"}));
  // The mirror of the query above: the service type now passes and the hospital type fails, so
  // neither condition can stand in for the other.
  EXPECT_EQ(column_values(db,
                          "SELECT CDSERVFILI FROM SERVICO WHERE CDFILIAL = '0001' AND IDTIPOSERV = 'D' "
                          "AND IDTPSERVHOSP <> '1' ORDER BY 1"),
            (Strings{"HDI01", "PSA01"}));
  // These services pass both type conditions, so the branch condition alone keeps them off the
  // list for 0001.
  EXPECT_GT(single_number(db,
                          "SELECT count(*) FROM SERVICO WHERE CDFILIAL <> '0001' AND IDTIPOSERV = 'D' "
                          "AND IDTPSERVHOSP = '1'"),
            0);
}

TEST(SampleLookups, DietListOffersOnlyEnteralAndParenteralFormulasInCodeOrder) {
  const auto db = open_sample_database();
  EXPECT_EQ(column_values(db, diet_lookup),
            (Strings{"ED01", "EF01", "EH01", "EO01", "EP01", "EP02", "ER01", "NP01", "NP02", "NP03"}));
  // The diets the filter drops. Together the two lists account for each row with a non-null
  // IDFORMDIET, so a new diet in the seed must be added to one of them.
  EXPECT_EQ(column_values(db, "SELECT CDDIETPAD FROM DIETPADR WHERE IDFORMDIET <> '2' ORDER BY 1"),
            (Strings{"OB01", "OG01", "OL01", "SO01"}));
  // The accented letters make this an encoding check as well: the stored text must match this
  // source's bytes.
  EXPECT_EQ(column_values(db, "SELECT DSDIETPAD FROM DIETPADR WHERE CDDIETPAD = 'NP01'"),
            Strings{"Nutrição parenteral total - adulto"});
}

TEST(SampleLookups, ServicesAndDietsAreStoredOutOfCodeOrder) {
  // Otherwise a lookup that forgot its ORDER BY would still pass.
  const auto db = open_sample_database();
  // A table name cannot be a bound parameter, so the query is put together from these fixed names.
  for (const char* table : {"SERVICO", "DIETPADR"}) {
    SCOPED_TRACE(table);
    const std::string key = std::string(table) == "SERVICO" ? "CDSERVFILI" : "CDDIETPAD";
    // For text-keyed tables filled by plain inserts, rowid follows insertion order. A table
    // declared WITHOUT ROWID has no such column, and this query would fail.
    const auto stored = column_values(db, "SELECT " + key + " FROM " + table + " ORDER BY rowid");
    auto sorted = stored;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_NE(stored, sorted);
  }
}

TEST(SampleLookups, OperatorsMayUseTheirOwnBranchesOnly) {
  const auto db = open_sample_database();
  // NINGUEM covers an operator without any branch, who must get an empty list.
  const struct {
    std::string operator_code;
    Strings branches;
  } cases[] = {
      {"ADMIN", {"0001", "0002", "0003", "A001"}},
      {"NUTRI", {"0001", "0002"}},
      {"RESTRITO", {"0003"}},
      {"NINGUEM", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.operator_code);
    auto rows = db.prepare("SELECT CDFILIAL FROM OPERADOR_FILIAL WHERE CDOPERADOR = ?1 ORDER BY CDFILIAL");
    rows.bind(1, c.operator_code);
    Strings branches;
    while (rows.step()) branches.push_back(rows.column_text(0));
    EXPECT_EQ(branches, c.branches);
  }
}

TEST(SamplePrescriptions, AreConsistentAndWithinTheSamplePeriod) {
  const auto db = open_sample_database();
  // SQLite answers with the single row "ok" when it finds no damage, and with one row per problem
  // otherwise.
  EXPECT_EQ(column_values(db, "PRAGMA integrity_check"), Strings{"ok"});
  // Checks the stored rows themselves, whether or not foreign keys are enforced on this
  // connection.
  EXPECT_EQ(single_number(db, "SELECT count(*) FROM pragma_foreign_key_check"), 0);
  // Dates are stored as year-month-day text, so min and max by text are also the earliest and
  // latest day.
  EXPECT_EQ(column_values(db, "SELECT min(DTPRESC) || ' ' || max(DTPRESC) FROM PRESCDIETA"),
            Strings{"2026-11-01 2027-01-31"});
  // A prescription without times would silently vanish from an inner join with PRESCDIETAHOR.
  EXPECT_EQ(single_number(db,
                          "SELECT count(*) FROM PRESCDIETA P WHERE NOT EXISTS "
                          "(SELECT 1 FROM PRESCDIETAHOR H WHERE H.CDPRESCDIETA = P.CDPRESCDIETA)"),
            0);
  // Each admission's prescriptions belong to its own branch's services.
  EXPECT_EQ(single_number(db,
                          "SELECT count(*) FROM INTERNACAO I JOIN SERVICO S ON S.CDSERVFILI = I.CDSERVFILI "
                          "WHERE S.CDFILIAL <> I.CDFILIAL"),
            0);
}

// Take 23:59, stored as 23.98333333. Times 60 it is 1438.9999998, which round turns into minute
// 1439; a bare CAST would cut it to 1438. Going back, 1439 / 60 is 23 in integer division and 59 /
// 60.0 adds 0.98333333 after rounding, which gives the stored number again. Valid minutes run from
// 0 to 1439.
TEST(SamplePrescriptions, TimesAreWholeMinutesRoundedToEightDecimals) {
  const auto db = open_sample_database();
  // The minute of the day each value stands for, and its decimal hours
  // computed afresh: they must be the very same number.
  EXPECT_EQ(single_number(db,
                          "WITH T AS (SELECT HRCONSCONF AS H, CAST(round(HRCONSCONF * 60) AS INTEGER) AS M "
                          "FROM PRESCDIETAHOR) "
                          "SELECT count(*) FROM T WHERE H <> round(M / 60 + (M % 60) / 60.0, 8) OR M < 0 OR M > 1439"),
            0);
  // Both types are accepted because a NUMERIC column stores a whole value such as 22.0 as an
  // integer. A text that is no number would stay text and be counted here.
  EXPECT_EQ(single_number(db, "SELECT count(*) FROM PRESCDIETAHOR WHERE typeof(HRCONSCONF) NOT IN ('real', 'integer')"),
            0);
  // The hours are matched by exact equality, which works because the stored values are rounded to
  // the same eight decimals as these literals.
  const struct {
    const char* time;
    double hours;
  } cases[] = {{"23:59", 23.98333333}, {"08:30", 8.5}, {"00:00", 0.0},  {"23:30", 23.5}, {"22:00", 22.0},
               {"02:00", 2.0},         {"06:00", 6.0}, {"14:00", 14.0}, {"18:00", 18.0}};
  auto rows = db.prepare("SELECT count(*) FROM PRESCDIETAHOR WHERE HRCONSCONF = ?1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.time);
    // SQLite compares numbers by value, so the bound real 8.0 would match a stored integer 8.
    rows.bind(1, c.hours);
    ASSERT_TRUE(rows.step());
    EXPECT_GT(rows.column_int(0), 0);
    // SQLite refuses a new binding on a statement that has been stepped and not reset.
    rows.reset();
  }
}

TEST(SamplePrescriptions, CoverWhatTheMapShowsAndWhatItLeavesOut) {
  const auto db = open_sample_database();
  // Counts one row per prescription and time, so a prescription given at three times counts three.
  // The text ends in WHERE, and each case appends its own condition using these aliases.
  const std::string administrations =
      "SELECT count(*) FROM PRESCDIETA P JOIN INTERNACAO I ON I.CDINTERNACAO = P.CDINTERNACAO "
      "JOIN SERVICO S ON S.CDSERVFILI = I.CDSERVFILI JOIN DIETPADR D ON D.CDDIETPAD = P.CDDIETPAD "
      "JOIN PRESCDIETAHOR H ON H.CDPRESCDIETA = P.CDPRESCDIETA WHERE ";
  // The minimums are floors, not exact counts, so the seed can grow without touching them. An
  // empty description continues the case above it. Hours are decimal: ">= 22" starts at 22:00 and
  // "<= 6" includes 06:00.
  const struct {
    const char* what;
    const char* condition;
    long long at_least;
  } cases[] = {
      {"December 2026 in branch 0001", "I.CDFILIAL = '0001' AND P.DTPRESC BETWEEN '2026-12-01' AND '2026-12-31'", 300},
      {"every other branch", "I.CDFILIAL = '0002'", 20},
      {"", "I.CDFILIAL = '0003'", 20},
      {"", "I.CDFILIAL = 'A001'", 20},
      {"services the list does not offer",
       "I.CDFILIAL = '0001' AND (S.IDTIPOSERV <> 'D' OR S.IDTPSERVHOSP <> '1') AND P.DTPRESC LIKE '2026-12-%'", 10},
      {"diets the list does not offer", "D.IDFORMDIET <> '2' AND I.CDFILIAL = '0001'", 2},
      {"enteral", "P.IDVIA = 'E'", 100},
      {"parenteral", "P.IDVIA = 'P' AND I.CDFILIAL = '0001' AND P.DTPRESC LIKE '2026-12-%'", 10},
      {"with and without an infusion rate", "P.QTVAZAO IS NULL", 10},
      {"", "P.QTVAZAO IS NOT NULL", 10},
      {"late evening", "H.HRCONSCONF >= 22 AND I.CDFILIAL = '0001' AND P.DTPRESC LIKE '2026-12-%'", 10},
      {"early morning", "H.HRCONSCONF <= 6 AND I.CDFILIAL = '0001' AND P.DTPRESC LIKE '2026-12-%'", 10},
      {"the first and last day of the period", "P.DTPRESC = '2026-11-01'", 1},
      {"", "P.DTPRESC = '2027-01-31'", 1},
      {"the first and last day of December", "P.DTPRESC = '2026-12-01' AND I.CDFILIAL = '0001'", 1},
      {"", "P.DTPRESC = '2026-12-31' AND I.CDFILIAL = '0001'", 1},
      {"two diets for one admission on one day",
       "EXISTS (SELECT 1 FROM PRESCDIETA Q WHERE Q.CDINTERNACAO = P.CDINTERNACAO AND Q.DTPRESC = P.DTPRESC "
       "AND Q.CDPRESCDIETA <> P.CDPRESCDIETA)",
       1},
      {"namesakes in different admissions",
       "EXISTS (SELECT 1 FROM INTERNACAO J JOIN PACIENTE A ON A.CDPACIENTE = J.CDPACIENTE "
       "JOIN PACIENTE B ON B.NMPACIENTE = A.NMPACIENTE AND B.CDPACIENTE <> A.CDPACIENTE "
       "WHERE J.CDINTERNACAO = I.CDINTERNACAO)",
       1},
  };
  for (const auto& c : cases) {
    // Includes the condition, since several cases have no description to tell them apart.
    SCOPED_TRACE(std::string(c.what) + ": " + c.condition);
    EXPECT_GE(single_number(db, administrations + c.condition), c.at_least);
  }
}

}  // namespace
}  // namespace vmq::data::testing
