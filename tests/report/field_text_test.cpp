// A field's text prints the same on every output, in the order it is
// stored: the bidi embedding, override and isolate controls a stored name
// or bed may hold are dropped where the field enters the outputs, so no
// paper shows "Ana SILVA Costa" or "CLM-12" for what another shows as
// stored. Right-to-left letters are no controls and stay as they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/report/engine/field_text.h"
#include "host/report/engine/row_spool.h"
#include "report_fixture.h"

namespace report_test {
namespace {

namespace fs = std::filesystem;

TEST(FieldText, DropsTheEmbeddingOverrideAndIsolateControlsOnly) {
  const struct {
    const char* what;
    std::string stored;
    std::string shown;
  } cases[] = {
      {"plain text", "Ana Souza", "Ana Souza"},
      {"an override and its end", "Ana \u202EAVLIS\u202C Costa", "Ana AVLIS Costa"},
      {"every embedding and override", "\u202Aa\u202Bb\u202Cc\u202Dd\u202Ee", "abcde"},
      {"every isolate", "\u2066a\u2067b\u2068c\u2069", "abc"},
      {"a control at the very end", "21-MLC\u202E", "21-MLC"},
      {"neighbours of the controls", "\u2065\u206A\u2029\u202F", "\u2065\u206A\u2029\u202F"},
      {"marks and dashes", "a\u200Fb\u200Ec \u2013 d\u2026", "a\u200Fb\u200Ec \u2013 d\u2026"},
      {"right-to-left letters", "\u05D3\u05D9\u05D0\u05E1 \u0639\u0644\u064A",
       "\u05D3\u05D9\u05D0\u05E1 \u0639\u0644\u064A"},
      {"a cut sequence", "ab\xE2\x80", "ab\xE2\x80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(host::report::has_bidi_controls(c.stored), c.stored != c.shown);
    EXPECT_EQ(host::report::without_bidi_controls(c.stored), c.shown);
  }
}

// The driver's row as the outputs read it: every view of a row stays what
// it was while the row's later cells are read (a buffer made for a later
// column must not move the one an earlier view points into).
class DriverRow : public ReportTest {};

TEST_F(DriverRow, ShowsEveryCellWithoutTheControlsAtOnce) {
  auto statement = connection_->prepare(
      "SELECT 'a' || char(8238) || 'b' AS C0, 'plain' AS C1, 2 AS C2, NULL AS C3, 'x' AS C4, "
      "'c' || char(8294) || 'd' || char(8297) AS C5");
  ASSERT_TRUE(statement->step());
  const host::report::StatementCells cells(*statement);
  const int columns[] = {0, 1, 2, 3, 5};
  std::vector<host::db::CellValue> out(std::size(columns));
  cells.values(columns, out);
  const auto first = cells.value(0);
  const auto last = cells.value(5);
  // Still where it was, not in a buffer since moved (which a sanitizer
  // build reports as a use after free).
  EXPECT_EQ(out[0].text.data(), cells.value(0).text.data());
  EXPECT_EQ(out[0].text, "ab");
  EXPECT_EQ(out[1].text, "plain");
  EXPECT_EQ(out[2].kind, host::db::CellValue::Kind::Number);
  EXPECT_EQ(out[3].kind, host::db::CellValue::Kind::Null);
  EXPECT_EQ(out[4].text, "cd");
  EXPECT_EQ(first.text, "ab");
  EXPECT_EQ(last.text, "cd");
  EXPECT_EQ(cells.text(0), "ab");
  EXPECT_EQ(cells.text(2), "2");
}

class FieldTextOutputs : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    // U+202E RIGHT-TO-LEFT OVERRIDE, U+202C its end, U+2067/U+2069 an
    // isolate, as SQLite's char() writes them.
    execute_sql(dir_ / "fixture-0.db",
                "UPDATE PACIENTE SET NMPACIENTE = 'Ana ' || char(8238) || 'AVLIS' || char(8236) || ' Costa' "
                "WHERE CDPACIENTE = 'P001';"
                "UPDATE INTERNACAO SET CDLEITO = char(8238) || '21-MLC' WHERE CDINTERNACAO = 'I001';"
                "UPDATE DIETPADR SET DSDIETPAD = 'Nutrison ' || char(8295) || 'Energy' || char(8297) "
                "WHERE CDDIETPAD = 'D01';"
                "UPDATE PACIENTE SET NMPACIENTE = 'Carla \u05D3\u05D9\u05D0\u05E1' WHERE CDPACIENTE = 'P003';");
  }
  // The output's text: the file itself, the sheet of a workbook, the text
  // of a PDF's pages.
  std::string text_of(const char* name) {
    auto run = context();
    const auto file = dir_ / name;
    host::report::save_report(definition_, run, file);
    const std::string extension = fs::path(name).extension().string();
    if (extension == ".xlsx") return run_command("unzip -p '" + file.string() + "' xl/worksheets/sheet1.xml");
    if (extension == ".pdf") return run_command("pdftotext -layout '" + file.string() + "' -");
    return read_file(file);
  }
  void use_variant(const char* name) { definition_ = host::report::load_definition(fs::path(VMQ_REPORTS_DIR) / name); }
};

TEST_F(FieldTextOutputs, EveryOutputShowsTheStoredOrderWithoutTheControls) {
  const std::string hebrew = "Carla \u05D3\u05D9\u05D0\u05E1";
  // pdftotext gives a run of right-to-left glyphs in the order drawn, left
  // to right, between marks of its own (U+202B ... U+202C): the name is
  // drawn right to left.
  const std::string hebrew_drawn = "Carla \u202B\u05E1\u05D0\u05D9\u05D3\u202C";
  const struct {
    const char* variant;  // nullptr: the map
    const char* output;
    std::vector<std::string> shown;
  } cases[] = {
      {nullptr, "mapa.csv", {"Ana AVLIS Costa", "21-MLC", "Nutrison Energy", hebrew}},
      {nullptr, "mapa.html", {"Ana AVLIS Costa", "21-MLC", "Nutrison Energy", hebrew}},
      {nullptr, "mapa.xlsx", {"Ana AVLIS Costa", "21-MLC", "Nutrison Energy", hebrew}},
      {nullptr, "mapa.pdf", {"Ana AVLIS Costa (P001) - Leito 21-MLC", "Nutrison Energy"}},
      {"VMQ350.1.json", "consolidado.csv", {"Nutrison Energy"}},
      {"VMQ350.1.json", "consolidado.pdf", {"Nutrison Energy"}},
      {"VMQ350.2.json", "etiquetas.csv", {"Ana AVLIS Costa", "21-MLC", "Nutrison Energy", hebrew}},
      {"VMQ350.2.json", "etiquetas.pdf", {"Ana AVLIS Costa", "21-MLC", "Nutrison Energy", hebrew_drawn}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    definition_ = sample_definition();
    if (c.variant != nullptr) use_variant(c.variant);
    const std::string text = text_of(c.output);
    for (const auto& part : c.shown) EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
    // The controls stored; a PDF's text holds pdftotext's own marks besides.
    for (const char* control : {"\u202E", "\u2067", "\u2069"}) EXPECT_EQ(text.find(control), std::string::npos) << text;
    if (fs::path(c.output).extension() != ".pdf") {
      EXPECT_FALSE(host::report::has_bidi_controls(text)) << text;
    }
  }
}

}  // namespace
}  // namespace report_test
