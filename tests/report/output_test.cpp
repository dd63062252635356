/*
 * Saves the sample report as CSV, HTML and XLSX and reads the files back to check them. Each test
 * adjusts the filters or the definition where it needs to, builds a run with `context()` and hands
 * both to `save_report`, where the file's extension is all that tells the formats apart. Whole CSV
 * and HTML files are held against golden ones, and day totals are added up again from the CSV to
 * check the HTML footers. The XLSX test reads the sheet's XML through the `unzip` command, which
 * must be installed.
 */
#include <cmath>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "report_fixture.h"

namespace report_test {
namespace {

using host::report::save_report;

class Outputs : public ReportTest {};

TEST_F(Outputs, CsvOfTheSampleReport) {
  auto run = context();
  const auto summary = save_report(definition_, run, dir_ / "mapa.csv");
  // Branch F001, 01/03 to 02/03: prescriptions 1, 2, 3, 4 and 6.
  EXPECT_EQ(summary.rows, 10);
  EXPECT_EQ(summary.files, std::vector<std::filesystem::path>{dir_ / "mapa.csv"});
  // One query, one call; the test that adds a second query expects two.
  EXPECT_EQ(before_query_calls_, 1);
  expect_golden("VMQ350.csv", read_file(dir_ / "mapa.csv"));
}

TEST_F(Outputs, HtmlOfTheSampleReport) {
  auto run = context();
  EXPECT_EQ(save_report(definition_, run, dir_ / "mapa.html").rows, 10);
  const auto html = read_file(dir_ / "mapa.html");
  // Angle brackets in the data must come out escaped, or a browser would take the text for a tag.
  EXPECT_EQ(html.find("<sem lactose>"), std::string::npos) << "unescaped data";
  expect_golden("VMQ350.html", html);
}

// Each patient's day closes with its count and volume: those of the map's
// own rows of that admission and date, over a night window too.
TEST_F(Outputs, EachPatientDayTotalsTheRowsOfThatDay) {
  use_database(60);
  bool known = false;  // a day whose energy the footer gives, and one whose it can not
  bool unknown = false;
  for (const char* after : {"N", "S"}) {
    SCOPED_TRACE(after);
    filters_.starts_after_end = after;
    if (std::string(after) == "S") {
      filters_.hour_start = 22;
      filters_.hour_end = 6;
    }
    auto run = context();
    save_report(definition_, run, dir_ / "mapa.csv");
    // Both files come from the same run, so the CSV rows and the HTML footers speak of the same
    // selection.
    save_report(definition_, run, dir_ / "mapa.html");
    // From the rows: admission and date -> count, tenths of ml and tenths
    // of kcal (-1: a row whose diet has no density, so the day's energy is
    // not known). A night window's early hours belong to the evening before.
    struct DayTotal {
      int count{0};
      long long volume{0};
      long long energy{0};
      bool operator==(const DayTotal&) const = default;
    };
    std::map<std::pair<std::string, std::string>, DayTotal> from_rows;
    // "1.234,5" loses its thousands point, turns its comma into a point and becomes 12345. Sums of
    // whole tenths compare exactly, where sums of doubles might not.
    auto tenths = [](const std::string& text) {
      return std::lround(
          std::stod(std::regex_replace(std::regex_replace(text, std::regex("\\."), ""), std::regex(","), ".")) * 10);
    };
    std::istringstream csv(read_file(dir_ / "mapa.csv"));
    std::string line;
    std::getline(csv, line);
    // The map sorts by its key; this keeps the days in the order their first rows appear, which is
    // the order the footers are compared in.
    std::vector<std::pair<std::string, std::string>> order;
    while (std::getline(csv, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      std::vector<std::string> fields;
      // The last field has no ';' after it, so it is pushed before the loop ends, even when it is
      // empty.
      for (std::size_t at = 0;;) {
        const auto next = line.find(';', at);
        fields.push_back(line.substr(at, next == std::string::npos ? std::string::npos : next - at));
        if (next == std::string::npos) break;
        at = next + 1;
      }
      // Texts with ';' are quoted; the fixture's diet is one: count from the end.
      const auto& energy = fields.back();
      const auto& time = fields[fields.size() - 2];
      const auto& volume = fields[fields.size() - 4];
      // Admission and date are counted from the front, which holds only while no text with a ';'
      // comes before them.
      std::string date = fields[6];
      // (The fixture's nights begin on 01/03 and 02/03: no month to cross.)
      if (std::string(after) == "S" && time < "22:00") {
        // The row of 02/03 at 05:00 counts for 01/03. Comparing times as text works because hours
        // have two digits, and the day gets its zero back up to day 11, which gives 10.
        const int day = std::stoi(date.substr(0, 2));
        date = (day < 11 ? "0" : "") + std::to_string(day - 1) + date.substr(2);
      }
      const auto key = std::pair(fields[2], date);
      // The lookup must come before the `[]` below, which would itself add the key and leave
      // `order` empty.
      if (from_rows.find(key) == from_rows.end()) order.push_back(key);
      auto& total = from_rows[key];
      ++total.count;
      total.volume += tenths(volume);
      // Once -1, the day's energy stays so: later rows with a known energy are not added, while
      // count and volume go on.
      if (energy == "não informada")
        total.energy = -1;
      else if (total.energy >= 0)
        total.energy += tenths(energy);
    }
    ASSERT_GE(order.size(), 2u);
    const auto html = read_file(dir_ / "mapa.html");
    // The groups are date, count, volume and energy. Energy takes any text up to the next tag, so
    // that "não informada" matches as well as a number.
    static const std::regex footer(
        R"(level-2"><td colspan="7">Total de (\d\d/\d\d/\d{4}) — administrações: (\d+) · volume: ([\d.,]+) ml · )"
        R"(energia \(kcal\): ([^<]+)<)");
    std::vector<DayTotal> shown;
    for (std::sregex_iterator it(html.begin(), html.end(), footer), end; it != end; ++it) {
      const bool told = (*it)[4] != "não informada";
      (told ? known : unknown) = true;
      shown.push_back({std::stoi((*it)[2]), tenths((*it)[3]), told ? tenths((*it)[4]) : -1});
    }
    // Footers name no admission, so they are paired with the days by position; unequal counts must
    // stop the test before `shown[i]` is read.
    ASSERT_EQ(shown.size(), order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
      EXPECT_TRUE(shown[i] == from_rows[order[i]]) << order[i].first << " " << order[i].second;
    }
  }
  // Without days of both kinds the comparisons above could pass with one way of showing energy
  // never tried.
  EXPECT_TRUE(known && unknown) << "the fixture no longer has days of both kinds";
}

TEST_F(Outputs, EmptySelectionStillGivesHeadersAndTotals) {
  filters_.branch = "F009";
  auto run = context();
  EXPECT_EQ(save_report(definition_, run, dir_ / "vazio.csv").rows, 0);
  EXPECT_EQ(save_report(definition_, run, dir_ / "vazio.html").rows, 0);
  const auto csv = read_file(dir_ / "vazio.csv");
  // The one line end is the header's.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1);
  EXPECT_NE(read_file(dir_ / "vazio.html").find("Total de administrações: 0"), std::string::npos);
}

TEST_F(Outputs, XlsxHoldsOneSheetRowPerReportRowWithRealValues) {
  auto run = context();
  const auto file = dir_ / "mapa.xlsx";
  EXPECT_EQ(save_report(definition_, run, file).rows, 10);
  const auto listing = run_command("unzip -l '" + file.string() + "'");
  EXPECT_NE(listing.find("xl/worksheets/sheet1.xml"), std::string::npos) << listing;
  EXPECT_EQ(listing.find("xl/worksheets/sheet2.xml"), std::string::npos) << listing;
  const auto sheet = run_command("unzip -p '" + file.string() + "' xl/worksheets/sheet1.xml");
  const std::regex row_tag("<row ");
  // Ten report rows and the header row.
  EXPECT_EQ(std::distance(std::sregex_iterator(sheet.begin(), sheet.end(), row_tag), std::sregex_iterator()), 11);
  EXPECT_NE(sheet.find("<pane ySplit=\"1\""), std::string::npos) << "header row not frozen";
  // 01/03/2024 as a date serial in the Data column (G), 250 ml and 08:00 as numbers.
  EXPECT_TRUE(std::regex_search(sheet, std::regex(R"(<c r="G2" s="\d+"><v>45352</v></c>)"))) << sheet.substr(0, 3000);
  EXPECT_TRUE(std::regex_search(sheet, std::regex(R"(<c r="J2" s="\d+"><v>250</v></c>)")));
  EXPECT_TRUE(std::regex_search(sheet, std::regex(R"(<c r="L2" s="\d+"><v>0.33333)")));
  // 250 ml of 1,5 kcal/ml, a number too.
  EXPECT_TRUE(std::regex_search(sheet, std::regex(R"(<c r="M2" s="\d+"><v>375</v></c>)")));
  EXPECT_NE(sheet.find("Ana Souza"), std::string::npos);
}

TEST_F(Outputs, TemplatesReadOtherQueriesParametersAndHostSources) {
  auto& queries = definition_.queries;
  host::report::QueryDefinition totals;
  totals.name = "qryTotal";
  totals.params = {{"P_CDFILIAL", host::report::ParamType::String, {}}};
  totals.sql = "SELECT COUNT(*) AS N, MAX(NMFILIAL) AS NOME FROM FILIAL WHERE CDFILIAL <> :P_CDFILIAL";
  // Put ahead of the others, so the report's main query is no longer first in the list.
  queries.insert(queries.begin(), totals);
  // Query and field names match in any case. Unknown sources and fields give an empty text, hence
  // the three bars in a row expected below, and doubled braces give single ones. A bare field name
  // reads the first row.
  definition_.header = {"Outras filiais: {qryTotal.N} ({QRYTOTAL.nome})", "Filial {P_CDFILIAL} de {P_DTINI:date}",
                        "{dtsAuxFilial.NMFILIAL}|{dtsNada.X}|{CAMPO_INEXISTENTE}|{{literal}}",
                        "Primeira linha: {NMPACIENTE}, {DTPRESC:date}, {HRCONSCONF:hours}"};
  auto run = context();
  save_report(definition_, run, dir_ / "mapa.html");
  EXPECT_EQ(before_query_calls_, 2);
  const auto html = read_file(dir_ / "mapa.html");
  for (const char* expected : {"Outras filiais: 1 (Hospital Norte)", "Filial F001 de 01/03/2024",
                               "Hospital Central|||{literal}", "Primeira linha: Ana Souza, 01/03/2024, 08:00"}) {
    EXPECT_NE(html.find(expected), std::string::npos) << expected;
  }
}

}  // namespace
}  // namespace report_test
