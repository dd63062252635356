// generate_prescriptions: the row count asked for, the same rows for the
// same seed, the lookup data of the sample, and refusals that leave no file.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "civil_date.h"
#include "data_test_support.h"
#include "embedded_sql.h"
#include "generator_options.h"
#include "prescription_generator.h"
#include "text_file.h"

namespace vmq::data::testing {
namespace {

using Strings = std::vector<std::string>;

// Fields other than rows and out keep their defaults. The name matters when one test writes
// several databases into the same folder.
GeneratorOptions options_for(const ScratchFolder& folder, long long rows, const std::string& name = "out.db") {
  GeneratorOptions options;
  options.rows = rows;
  options.out = (folder.path() / name).string();
  return options;
}

// Every generated row in one text, so two databases compare by content.
std::string content(const std::string& path) {
  // Each query sorts by key, so the text depends on the rows and not on how the file stores them.
  // QTVAZAO goes through ifnull because joining a NULL with || makes the whole line NULL, which
  // would hide the other columns.
  const auto db = open_read_only(path);
  std::string text;
  for (const char* sql : {
           "SELECT CDPACIENTE || '|' || NMPACIENTE FROM PACIENTE ORDER BY 1",
           "SELECT CDINTERNACAO || '|' || CDPACIENTE || '|' || CDFILIAL || '|' || CDSERVFILI || '|' || CDLEITO || '|' "
           "|| DTINTERNACAO FROM INTERNACAO ORDER BY CDINTERNACAO",
           "SELECT CDPRESCDIETA || '|' || CDINTERNACAO || '|' || DTPRESC || '|' || CDDIETPAD || '|' || IDVIA || '|' "
           "|| QTVOLUME || '|' || ifnull(QTVAZAO, '-') FROM PRESCDIETA ORDER BY CDPRESCDIETA",
           "SELECT CDPRESCDIETA || '|' || HRCONSCONF FROM PRESCDIETAHOR ORDER BY CDPRESCDIETA, HRCONSCONF",
       }) {
    for (const auto& line : column_values(db, sql)) text += line + "\n";
  }
  return text;
}

TEST(Generator, WritesExactlyTheRowsAskedFor) {
  // Declared before the databases so that it is destroyed after them: the folder is removed once
  // the objects reading its files are gone.
  ScratchFolder folder;
  // 10 is the least that the command line accepts, and 11 and 997 are primes, so the generator
  // cannot reach the total by repeating prescriptions of one equal size.
  for (long long rows : {10LL, 11LL, 997LL}) {
    SCOPED_TRACE(rows);
    const auto options = options_for(folder, rows, "rows" + std::to_string(rows) + ".db");
    const auto summary = write_prescription_database(options, schema_sql(), lookup_sql());
    // The rows asked for are administrations, the PRESCDIETAHOR rows. Prescriptions, admissions
    // and patients follow from them, so their counts are compared with the summary and not with a
    // fixed number.
    EXPECT_EQ(summary.administrations, rows);
    const auto db = open_read_only(options.out);
    EXPECT_EQ(single_number(db, "SELECT count(*) FROM PRESCDIETAHOR"), rows);
    EXPECT_EQ(single_number(db, "SELECT count(*) FROM PRESCDIETA"), summary.prescriptions);
    EXPECT_EQ(single_number(db, "SELECT count(*) FROM INTERNACAO"), summary.admissions);
    EXPECT_EQ(single_number(db, "SELECT count(*) FROM PACIENTE"), summary.patients);
    EXPECT_EQ(single_number(db, "SELECT count(*) FROM pragma_foreign_key_check"), 0);
    // No prescription may be left without an administration, for instance when the requested total
    // is reached just after a new prescription was begun.
    EXPECT_EQ(single_number(db,
                            "SELECT count(*) FROM PRESCDIETA P WHERE NOT EXISTS "
                            "(SELECT 1 FROM PRESCDIETAHOR H WHERE H.CDPRESCDIETA = P.CDPRESCDIETA)"),
              0);
  }
}

TEST(Generator, SameSeedSameRowsOtherSeedOtherRows) {
  ScratchFolder folder;
  auto first = options_for(folder, 500, "first.db");
  auto again = options_for(folder, 500, "again.db");
  auto other = options_for(folder, 500, "other.db");
  // Only the seed and the file name differ between the three runs, so a difference in content can
  // come from nothing but the seed.
  first.seed = again.seed = 42;
  other.seed = 43;
  for (const auto* options : {&first, &again, &other})
    write_prescription_database(*options, schema_sql(), lookup_sql());
  // Contents are compared rather than file bytes, since equal rows do not promise equal SQLite
  // files.
  EXPECT_EQ(content(first.out), content(again.out));
  EXPECT_NE(content(first.out), content(other.out));
}

// A period of three days and two branches is small enough for 3000 rows to reach every day and
// branch. Comparing the full distinct lists then proves both that nothing falls outside and that
// both end dates are included.
TEST(Generator, KeepsToThePeriodTheBranchesAndTheRounding) {
  ScratchFolder folder;
  auto options = options_for(folder, 3000);
  options.branches = 2;
  options.from = "2027-01-10";
  options.to = "2027-01-12";
  const auto summary = write_prescription_database(options, schema_sql(), lookup_sql());
  EXPECT_EQ(summary.branches, 2);
  const auto db = open_read_only(options.out);
  EXPECT_EQ(column_values(db, "SELECT DISTINCT CDFILIAL FROM INTERNACAO ORDER BY 1"), (Strings{"0001", "0002"}));
  EXPECT_EQ(column_values(db, "SELECT DISTINCT DTPRESC FROM PRESCDIETA ORDER BY 1"),
            (Strings{"2027-01-10", "2027-01-11", "2027-01-12"}));
  // Hours are stored as a decimal rounded to 8 places from whole minutes. For 23:59, M is 1439, M
  // / 60 is the integer 23, and 59 / 60.0 is added, giving 23.98333333. That equals the default
  // time_to of ReportFilter; an unrounded value would lie just above it.
  EXPECT_EQ(single_number(db,
                          "WITH T AS (SELECT HRCONSCONF AS H, CAST(round(HRCONSCONF * 60) AS INTEGER) AS M "
                          "FROM PRESCDIETAHOR) SELECT count(*) FROM T WHERE H <> round(M / 60 + (M % 60) / 60.0, 8)"),
            0);
  // The route must agree with the diet: IDFORMDIET other than '2' gives 'O', and among the rest
  // the description decides between 'P' and 'E'. LIKE ignores the case of ASCII letters in SQLite,
  // so a capital P in the description matches too.
  EXPECT_EQ(single_number(db,
                          "SELECT count(*) FROM PRESCDIETA P JOIN DIETPADR D ON D.CDDIETPAD = P.CDDIETPAD "
                          "WHERE P.IDVIA <> CASE WHEN D.IDFORMDIET <> '2' THEN 'O' "
                          "WHEN D.DSDIETPAD LIKE '%parenteral%' THEN 'P' ELSE 'E' END"),
            0);
  // The venous access of a parenteral feed, by its formula; none for the others.
  EXPECT_EQ(single_number(db,
                          "SELECT count(*) FROM PRESCDIETA P JOIN DIETPADR D ON D.CDDIETPAD = P.CDDIETPAD "
                          "WHERE coalesce(P.IDVIAINFUSAO, '-') <> CASE WHEN P.IDVIA <> 'P' THEN '-' "
                          "WHEN D.DSDIETPAD LIKE '%periférica%' THEN 'P' ELSE 'C' END"),
            0);
  // The zero counts above would also hold with no parenteral rows at all, so at least one must
  // exist. In the access check, coalesce turns NULL into '-' because a comparison with NULL is
  // never true and such a row would escape the count.
  EXPECT_GT(single_number(db, "SELECT count(*) FROM PRESCDIETA WHERE IDVIAINFUSAO = 'C'"), 0);
  // Both sides of midnight need rows, or a night window such as 22:00 to 06:00 would have nothing
  // to find on one of them.
  EXPECT_GT(single_number(db, "SELECT count(*) FROM PRESCDIETAHOR WHERE HRCONSCONF >= 22"), 0);
  EXPECT_GT(single_number(db, "SELECT count(*) FROM PRESCDIETAHOR WHERE HRCONSCONF <= 6"), 0);
}

TEST(Generator, HasTheLookupRowsOfTheSampleDatabase) {
  ScratchFolder folder;
  const auto options = options_for(folder, 10);
  write_prescription_database(options, schema_sql(), lookup_sql());
  const auto generated = open_read_only(options.out);
  const auto sample = open_sample_database();
  // Ordering by rowid compares the insertion order of the lookup tables as well as their values.
  // The last query compares the schema itself, through the text of its CREATE statements.
  for (const char* sql : {"SELECT CDFILIAL || NMFILIAL FROM FILIAL ORDER BY rowid",
                          "SELECT CDSERVFILI || NMSERVICO || CDFILIAL || IDTIPOSERV || IDTPSERVHOSP FROM SERVICO "
                          "ORDER BY rowid",
                          "SELECT CDDIETPAD || DSDIETPAD || IDFORMDIET FROM DIETPADR ORDER BY rowid",
                          "SELECT CDOPERADOR || CDFILIAL FROM OPERADOR_FILIAL ORDER BY 1",
                          "SELECT sql FROM sqlite_schema ORDER BY name"}) {
    SCOPED_TRACE(sql);
    EXPECT_EQ(column_values(generated, sql), column_values(sample, sql));
  }
  // The SQL built into the program must match the files on disk byte for byte, so a changed file
  // with a stale embedded copy fails here.
  EXPECT_EQ(std::string(schema_sql()), read_text_file(VMQ_SCHEMA_SQL));
  EXPECT_EQ(std::string(lookup_sql()), read_text_file(VMQ_LOOKUP_SQL));
}

TEST(Generator, AFailureLeavesTheTargetAsItWas) {
  ScratchFolder folder;
  auto options = options_for(folder, 10);
  // The empty folder afterwards shows that neither the target nor a working file stays behind.
  options.branches = 5;  // the lookup data has four
  EXPECT_THROW(write_prescription_database(options, schema_sql(), lookup_sql()), std::runtime_error);
  EXPECT_EQ(folder.file_names(), Strings{});

  // The writer takes 0 here, although the command line refuses it and asks for 1 or more. This run
  // puts a good database in place for the next failure to threaten.
  options.branches = 0;
  write_prescription_database(options, schema_sql(), lookup_sql());
  const auto before = content(options.out);
  // The lookup script fails while a target already exists. The old rows must still be readable,
  // and the file list must hold out.db alone, with no partial file beside it.
  EXPECT_THROW(write_prescription_database(options, schema_sql(), "INSERT INTO NADA VALUES (1);"), std::runtime_error);
  EXPECT_EQ(content(options.out), before);
  EXPECT_EQ(folder.file_names(), Strings{"out.db"});
}

TEST(GeneratorOptions, ReadsEveryOptionAndRefusesWhatItCannotUse) {
  // The seed is the largest unsigned 64-bit number, 2^64 - 1, which a signed parse would reject or
  // overflow.
  const auto parsed = parse_generator_options({"--rows", "3000000", "--out", "x.db", "--branches", "3", "--from",
                                               "2026-12-01", "--to", "2026-12-31", "--seed", "18446744073709551615"});
  // The message is evaluated only when the assertion fails. On success, std::get<std::string>
  // would throw, since the variant then holds the options.
  ASSERT_TRUE(std::holds_alternative<GeneratorOptions>(parsed)) << std::get<std::string>(parsed);
  const auto& options = std::get<GeneratorOptions>(parsed);
  EXPECT_EQ(options.rows, 3000000);
  EXPECT_EQ(options.out, "x.db");
  EXPECT_EQ(options.branches, 3);
  EXPECT_EQ(options.from, "2026-12-01");
  EXPECT_EQ(options.to, "2026-12-31");
  EXPECT_EQ(options.seed, 18446744073709551615ULL);

  // The row counts 9 and 10000001 lie one step outside the range, and "10k" shows that a number
  // with a tail is refused rather than read as 10. 2026 is not a leap year, so 29 February has the
  // right form but does not exist. The messages are compared whole, so rewording one in the parser
  // means changing it here.
  const struct {
    Strings arguments;
    std::string message;
  } refused[] = {
      {{"--out", "x.db"}, "--rows is required"},
      {{"--rows", "10"}, "--out is required"},
      {{"--rows", "9", "--out", "x.db"}, "--rows must be a whole number from 10 to 10000000, not \"9\""},
      {{"--rows", "10000001", "--out", "x.db"}, "--rows must be a whole number from 10 to 10000000, not \"10000001\""},
      {{"--rows", "10k", "--out", "x.db"}, "--rows must be a whole number from 10 to 10000000, not \"10k\""},
      {{"--rows", "10", "--out", "x.db", "--branches", "0"}, "--branches must be a whole number from 1, not \"0\""},
      {{"--rows", "10", "--out", "x.db", "--from", "2026-02-29"},
       "--from must be a date as YYYY-MM-DD, not \"2026-02-29\""},
      {{"--rows", "10", "--out", "x.db", "--to", "31/01/2027"},
       "--to must be a date as YYYY-MM-DD, not \"31/01/2027\""},
      {{"--rows", "10", "--out", "x.db", "--from", "2027-01-02", "--to", "2027-01-01"}, "--from is after --to"},
      {{"--rows", "10", "--out", "x.db", "--seed", "-1"}, "--seed must be a whole number, not \"-1\""},
      {{"--rows", "10", "--out"}, "--out needs a value"},
      {{"--rows", "10", "--out", "x.db", "--verbose", "1"}, "unknown option --verbose"},
  };
  for (const auto& c : refused) {
    const auto result = parse_generator_options(c.arguments);
    ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.message;
    EXPECT_EQ(std::get<std::string>(result), c.message);
  }
}

// Dates are day numbers counted from 1970-01-01, so differences and next days are plain
// arithmetic. A date that cannot be read gives an empty optional, not a special number, because 0
// is itself a valid day.
TEST(CivilDate, RoundTripsAndRefusesDaysThatDoNotExist) {
  EXPECT_EQ(parse_iso_date("1970-01-01"), 0L);
  for (const char* date : {"2024-02-29", "2026-12-31", "2027-01-01", "2000-02-29", "1999-12-31"}) {
    SCOPED_TRACE(date);
    const auto days = parse_iso_date(date);
    ASSERT_TRUE(days.has_value());
    EXPECT_EQ(civil_from_days(*days), date);
    // The following day must also be a date that the parser reads back: 2024-02-29 leads into
    // March and 2026-12-31 into the next year.
    EXPECT_EQ(civil_from_days(*days + 1), civil_from_days(*parse_iso_date(civil_from_days(*days + 1))));
  }
  EXPECT_EQ(*parse_iso_date("2027-01-01") - *parse_iso_date("2026-12-31"), 1);
  // A century year is a leap year only when 400 divides it, so 2100-02-29 is refused while
  // 2000-02-29 above is accepted. The form is strict as well: two-digit months, hyphens, and no
  // trailing blank.
  for (const char* date : {"2026-02-29", "2100-02-29", "2026-04-31", "2026-13-01", "2026-00-10", "2026-1-01",
                           "2026-01-01 ", "2026/01/01", ""}) {
    EXPECT_FALSE(parse_iso_date(date).has_value()) << date;
  }
}

}  // namespace
}  // namespace vmq::data::testing
