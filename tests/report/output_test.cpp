/*
 * Saves the fixture's report as CSV, HTML and XLSX and reads the written files back. The calls
 * hand over nothing but a path to say which format is wanted. A test that needs other data or
 * headers alters filters_ or definition_ first, then takes a run from context(), saves into dir_
 * and compares the result with a golden file or looks for single strings.
 */
#include <regex>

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
  EXPECT_EQ(before_query_calls_, 1);
  expect_golden("VMQ350.csv", read_file(dir_ / "mapa.csv"));
}

TEST_F(Outputs, HtmlOfTheSampleReport) {
  auto run = context();
  EXPECT_EQ(save_report(definition_, run, dir_ / "mapa.html").rows, 10);
  const auto html = read_file(dir_ / "mapa.html");
  // Looked for apart from the golden comparison, so markup let through from the data fails with
  // its own message.
  EXPECT_EQ(html.find("<sem lactose>"), std::string::npos) << "unescaped data";
  expect_golden("VMQ350.html", html);
}

TEST_F(Outputs, EmptySelectionStillGivesHeadersAndTotals) {
  filters_.branch = "F009";
  auto run = context();
  EXPECT_EQ(save_report(definition_, run, dir_ / "vazio.csv").rows, 0);
  EXPECT_EQ(save_report(definition_, run, dir_ / "vazio.html").rows, 0);
  const auto csv = read_file(dir_ / "vazio.csv");
  // One newline means the header line alone: without rows the CSV carries no totals line, while
  // the HTML still prints its total as 0.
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
  // Ten data rows and the header make 11, so group headings and totals must not take sheet rows of
  // their own.
  EXPECT_EQ(std::distance(std::sregex_iterator(sheet.begin(), sheet.end(), row_tag), std::sregex_iterator()), 11);
  EXPECT_NE(sheet.find("<pane ySplit=\"1\""), std::string::npos) << "header row not frozen";
  // 01/03/2024 as a date serial in the Data column (G), 250 ml and 08:00 as numbers.
  EXPECT_TRUE(std::regex_search(sheet, std::regex(R"(<c r="G2" s="\d+"><v>45352</v></c>)"))) << sheet.substr(0, 3000);
  EXPECT_TRUE(std::regex_search(sheet, std::regex(R"(<c r="J2" s="\d+"><v>250</v></c>)")));
  // 08:00 is stored as a share of the day, 8 / 24 = 0.33333..., and the pattern stops there so the
  // number of digits written does not matter.
  EXPECT_TRUE(std::regex_search(sheet, std::regex(R"(<c r="L2" s="\d+"><v>0.33333)")));
  EXPECT_NE(sheet.find("Ana Souza"), std::string::npos);
}

TEST_F(Outputs, TemplatesReadOtherQueriesParametersAndHostSources) {
  auto& queries = definition_.queries;
  host::report::QueryDefinition totals;
  totals.name = "qryTotal";
  totals.params = {{"P_CDFILIAL", host::report::ParamType::String, {}}};
  totals.sql = "SELECT COUNT(*) AS N, MAX(NMFILIAL) AS NOME FROM FILIAL WHERE CDFILIAL <> :P_CDFILIAL";
  // Put in front of the report's own query, so the plain {NMPACIENTE} below must still find the
  // main query when that is no longer the first.
  queries.insert(queries.begin(), totals);
  // Query and field names match whatever their case. An unknown source or field expands to nothing
  // and doubled braces give single ones, so the third line ends as "Hospital Central|||{literal}".
  definition_.header = {"Outras filiais: {qryTotal.N} ({QRYTOTAL.nome})", "Filial {P_CDFILIAL} de {P_DTINI:date}",
                        "{dtsAuxFilial.NMFILIAL}|{dtsNada.X}|{CAMPO_INEXISTENTE}|{{literal}}",
                        "Primeira linha: {NMPACIENTE}, {DTPRESC:date}, {HRCONSCONF:hours}"};
  auto run = context();
  save_report(definition_, run, dir_ / "mapa.html");
  // One call for the added query and one for the report's own, although several templates read
  // them.
  EXPECT_EQ(before_query_calls_, 2);
  const auto html = read_file(dir_ / "mapa.html");
  for (const char* expected : {"Outras filiais: 1 (Hospital Norte)", "Filial F001 de 01/03/2024",
                               "Hospital Central|||{literal}", "Primeira linha: Ana Souza, 01/03/2024, 08:00"}) {
    EXPECT_NE(html.find(expected), std::string::npos) << expected;
  }
}

}  // namespace
}  // namespace report_test
