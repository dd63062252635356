// The batch run against an SQL of its own over the sample tables: the CSV
// and the XLSX hold exactly the administrations that the filters select.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "run_host.h"

namespace {

using apps_test::run_host;
using apps_test::ScratchDir;

// Compares what the batch run writes with rows worked out separately from the sample database. One
// Filters value drives both sides: expected_rows applies it to its own SQL, and arguments turns it
// into command-line options. csv_rows brings the CSV to the same sorted strings, so whole vectors
// are compared, while the workbook is only counted. The branch and the December 2026 period are
// written into both expected_rows and arguments and must change together. Two more tests look for
// text in the PDF and for the refusal of odd codes.
struct Filters {
  const char* what;
  std::vector<std::string> services;  // empty: all
  std::vector<std::string> diets;     // empty: all
  // Minutes after midnight, so 22 * 60 = 1320 is 22:00. Only this end is tested for "no window",
  // so set both or neither.
  int from_minute{-1};                // -1: no window
  int to_minute{-1};
};

// 510 gives 510 / 60 = 8 and 510 % 60 = 30, hence "08:30". It writes both the options and the
// expected rows.
std::string hhmm(int minute) {
  char text[32];
  std::snprintf(text, sizeof text, "%02d:%02d", minute / 60, minute % 60);
  return text;
}

// Rows as "admission|dd/mm/yyyy|diet|HH:MM", sorted: what both sides print.
std::vector<std::string> expected_rows(const Filters& f) {
  sqlite3* raw = nullptr;
  EXPECT_EQ(sqlite3_open_v2(VMQ_TEST_SAMPLE_DB, &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
  // Minutes are taken from the stored decimal hours independently of the
  // report's own comparison of decimal values. Only services and diets that
  // the screen's lists offer ("Todos" is every one of them); the day after
  // the period for the last night's early hours.
  const char* sql =
      "SELECT I.CDINTERNACAO, substr(P.DTPRESC,9,2)||'/'||substr(P.DTPRESC,6,2)||'/'||substr(P.DTPRESC,1,4),"
      "       D.DSDIETPAD, CAST(round(H.HRCONSCONF * 60) AS INTEGER), I.CDSERVFILI, P.CDDIETPAD, P.DTPRESC,"
      "       date(P.DTPRESC, '-1 day') "
      "FROM PRESCDIETAHOR H JOIN PRESCDIETA P ON P.CDPRESCDIETA = H.CDPRESCDIETA "
      "JOIN INTERNACAO I ON I.CDINTERNACAO = P.CDINTERNACAO JOIN DIETPADR D ON D.CDDIETPAD = P.CDDIETPAD "
      "JOIN SERVICO S ON S.CDSERVFILI = I.CDSERVFILI "
      "WHERE I.CDFILIAL = '0001' AND S.CDFILIAL = '0001' AND S.IDTIPOSERV = 'D' AND S.IDTPSERVHOSP = '1' "
      "AND D.IDFORMDIET = '2' AND P.DTPRESC >= '2026-12-01' AND P.DTPRESC <= '2027-01-01'";
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db.get(), sql, -1, &statement, nullptr), SQLITE_OK);
  std::vector<std::string> rows;
  // An empty list lets every code through, as Filters defines it.
  auto in = [](const std::vector<std::string>& list, const std::string& code) {
    return list.empty() || std::find(list.begin(), list.end(), code) != list.end();
  };
  // Dates as yyyy-mm-dd text sort in calendar order, so string comparison is enough. The query
  // also fetches 2027-01-01, which can only count through its previous day, 2026-12-31.
  const auto in_period = [](const std::string& iso) { return iso >= "2026-12-01" && iso <= "2026-12-31"; };
  while (sqlite3_step(statement) == SQLITE_ROW) {
    auto text = [&](int c) { return std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, c))); };
    // The SQL rounds before the cast because a cast alone truncates: 6.33 hours is 379.8 minutes,
    // which becomes 380 (06:20) and not 379.
    const int minute = sqlite3_column_int(statement, 3);
    if (!in(f.services, text(4)) || !in(f.diets, text(5))) continue;
    // A window across midnight is a night: a date's times from the start,
    // then the next day's up to the end, for each date of the period.
    if (f.from_minute >= 0 && f.from_minute > f.to_minute) {
      // With 22:00 to 06:00 (1320 to 360), 05:00 on 2026-12-01 is dropped, as its night began on
      // 30 November, outside the period. 05:00 on 2027-01-01 is kept, as its night began on 31
      // December.
      const bool evening = minute >= f.from_minute && in_period(text(6));
      const bool morning = minute <= f.to_minute && in_period(text(7));
      if (!evening && !morning) continue;
    } else if (!in_period(text(6)) || (f.from_minute >= 0 && (minute < f.from_minute || minute > f.to_minute))) {
      // Without a night window the row's own date must lie in the period, which drops 2027-01-01.
      // Both ends of a window count: 08:30 to 17:00 keeps 510 and 1020.
      continue;
    }
    rows.push_back(text(0) + "|" + text(1) + "|" + text(2) + "|" + hhmm(minute));
  }
  // Must come before the connection closes: sqlite3_close refuses while a statement is still open.
  sqlite3_finalize(statement);
  // Neither side promises an order to the other, so both are sorted. Duplicates stay and must
  // match in number.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Empty fields in the middle are kept, but an empty last one is lost: "a;b;" gives two fields.
// Quotes have no special meaning.
std::vector<std::string> split(const std::string& line, char separator) {
  std::vector<std::string> fields;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, separator)) fields.push_back(field);
  return fields;
}

// Each diet's energy density, by the name the outputs show; nullopt where
// the sample gives none.
std::map<std::string, std::optional<double>> densities() {
  sqlite3* raw = nullptr;
  EXPECT_EQ(sqlite3_open_v2(VMQ_TEST_SAMPLE_DB, &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db.get(), "SELECT DSDIETPAD, QTKCALML FROM DIETPADR", -1, &statement, nullptr),
            SQLITE_OK);
  std::map<std::string, std::optional<double>> found;
  while (sqlite3_step(statement) == SQLITE_ROW) {
    const std::string name = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
    // The type is asked first because sqlite3_column_double returns 0.0 for NULL, which would pass
    // for a real density of zero.
    found[name] = sqlite3_column_type(statement, 1) == SQLITE_NULL
                      ? std::nullopt
                      : std::optional<double>(sqlite3_column_double(statement, 1));
  }
  sqlite3_finalize(statement);
  return found;
}

// Turns "12,5" into 12.5. The text must have no thousands separator, and std::stod throws when it
// finds no number.
double decimal(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  return std::stod(text);
}

std::vector<std::string> csv_rows(const std::filesystem::path& file) {
  // Read once, on the first call, and shared by the later cases.
  static const auto density = densities();
  std::istringstream in(apps_test::read_file(file));
  std::string line;
  std::getline(in, line);  // the titles
  std::vector<std::string> rows;
  while (std::getline(in, line)) {
    // getline removes only the line feed, so a CRLF ending would leave a carriage return in the
    // energy field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    // Serviço;Nome;Internação;Cód. paciente;Paciente;Leito;Data;Dieta;Via;Volume;Vazão;Horário;Energia
    const auto f = split(line, ';');
    EXPECT_EQ(f.size(), 13U) << line;
    // The indexes below reach 12, so a shorter row must not go on. Leaving it out also shortens
    // the vector the caller compares.
    if (f.size() != 13) continue;
    // Admission, date, diet and time, in the order expected_rows writes them.
    rows.push_back(f[2] + "|" + f[6] + "|" + f[7] + "|" + f[11]);
    // The energy of the administration: its volume times its diet's
    // density, to the tenth the column shows.
    const auto known = density.find(f[7]);
    // Rounding to a tenth moves a value by at most 0.05: 150.5 at 1.25 is 188.125, shown as 188,1.
    // The extra 1e-9 absorbs floating-point error.
    if (known == density.end()) {
      ADD_FAILURE() << "a diet the sample does not have: " << line;
    } else if (!known->second)
      EXPECT_EQ(f[12], "não informada") << line;
    else
      EXPECT_NEAR(decimal(f[12]), decimal(f[9]) * *known->second, 0.05 + 1e-9) << line;
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Data rows of the sheet (the first row holds the titles).
std::size_t xlsx_data_rows(const std::filesystem::path& file) {
  // With -p, unzip writes the sheet's XML to its standard output; the quotes keep a path with
  // spaces in one piece.
  const std::string command = "unzip -p '" + file.string() + "' xl/worksheets/sheet1.xml";
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
  std::string xml;
  char buffer[65536];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) xml.append(buffer, n);
  std::size_t rows = 0;
  // The space after "<row" keeps longer tag names such as rowBreaks out of the count.
  for (auto at = xml.find("<row "); at != std::string::npos; at = xml.find("<row ", at + 1)) ++rows;
  // The count is unsigned, so 0 - 1 would wrap to a huge number; an unreadable sheet yields 0
  // instead.
  return rows == 0 ? 0 : rows - 1;
}

std::vector<std::string> arguments(const Filters& f, const std::filesystem::path& out) {
  std::vector<std::string> args{"report", "--branch", "0001", "--from", "01/12/2026", "--to", "31/12/2026"};
  auto join = [](const std::vector<std::string>& codes) {
    std::string list;
    // The comma goes before each code but the first: "UTI01,CLM01".
    for (const auto& code : codes) list += (list.empty() ? "" : ",") + code;
    return list;
  };
  if (!f.services.empty()) args.insert(args.end(), {"--services", join(f.services)});
  if (!f.diets.empty()) args.insert(args.end(), {"--diets", join(f.diets)});
  // The two times are passed together or not at all.
  if (f.from_minute >= 0) args.insert(args.end(), {"--time-from", hhmm(f.from_minute), "--time-to", hhmm(f.to_minute)});
  args.insert(args.end(), {"--out", out.string()});
  return args;
}

TEST(BatchCrossCheck, OutputsHoldExactlyTheSelectedRows) {
  const Filters cases[] = {
      {"all services and diets", {}, {}},
      {"a list of two services", {"UTI01", "CLM01"}, {}},
      {"a list of diets", {}, {"EP01", "NP01", "EH01"}},
      {"a window across midnight", {}, {}, 22 * 60, 6 * 60},
      {"a window inside the day", {"UTI01", "CLM01"}, {}, 8 * 60 + 30, 17 * 60},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    const auto expected = expected_rows(c);
    // If nothing were expected, an empty report would match and the case would prove nothing.
    ASSERT_FALSE(expected.empty()) << "the sample has rows for these filters";

    const auto csv = dir.path() / "mapa.csv";
    const auto csv_run = run_host(arguments(c, csv));
    ASSERT_EQ(csv_run.status, 0) << csv_run.err;
    EXPECT_EQ(csv_rows(csv), expected);

    const auto xlsx = dir.path() / "mapa.xlsx";
    const auto xlsx_run = run_host(arguments(c, xlsx));
    ASSERT_EQ(xlsx_run.status, 0) << xlsx_run.err;
    // Only the number of rows is compared here; their content is checked through the CSV.
    EXPECT_EQ(xlsx_data_rows(xlsx), expected.size());
  }
}

TEST(BatchCrossCheck, PdfHoldsTitleBranchAndRows) {
  ScratchDir dir;
  const auto pdf = dir.path() / "mapa.pdf";
  const auto run = run_host(arguments({"two services", {"UTI01", "CLM01"}, {}}, pdf));
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string command = "pdftotext -layout '" + pdf.string() + "' -";
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
  std::string text;
  char buffer[65536];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) text.append(buffer, n);
  for (const char* expected : {"Mapa de Enteral/Parenteral", "Hospital Central", "Período: 01/12/2026 a 31/12/2026",
                               "UTI01", "CLM01", "página 1 de"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected;
  // CIR01 is not among the chosen services, so its heading must be absent.
  EXPECT_EQ(text.find("Serviço: CIR01"), std::string::npos);
}

TEST(BatchCrossCheck, QuotesOrSqlInAChosenCodeSelectNothingElse) {
  // Pasted into a query as they stand, these would add a condition that always holds, a second
  // list item, or a further statement.
  for (const char* code : {"UTI01' OR '1'='1", "UTI01','CLM01", "UTI01;DROP"}) {
    SCOPED_TRACE(code);
    ScratchDir dir;
    const auto run = run_host({"report", "--from", "01/12/2026", "--to", "31/12/2026", "--services", code, "--out",
                               (dir.path() / "x.csv").string()});
    EXPECT_EQ(run.status, 1);  // not a code of the list: refused before any report
    // Checked apart from the status, since a run can fail after creating its file.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "x.csv"));
  }
}

}  // namespace
