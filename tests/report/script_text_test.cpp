// Names in every script through the paged outputs: the PDF's text, as two
// independent readers extract it, is what the database holds (a line break
// or a tab shown as a space), in the map, the summary and the labels. The
// same cases run again with only the report's own font installed
// (report.script_text_without_fallback_fonts): text no font covers is drawn
// as missing-glyph boxes, never crashes, and still reads as written.
#include <sqlite3.h>

#include <filesystem>
#include <set>
#include <sstream>

#include "report_fixture.h"

namespace report_test {
namespace {

namespace fs = std::filesystem;

struct Name {
  const char* script;
  const char* text;
};

const Name kNames[] = {
    {"Latin with combining marks", "Jose\xcc\x81 Mari\xcc\x81\x61 Ca\xcc\x83o"},  // José María Cão, decomposed
    {"ligatures", "Raffaella Fiffi Wolff"},
    {"mathematical letters", "\xf0\x9d\x90\x80\xf0\x9d\x90\x81\xf0\x9d\x90\x82 Silva"},
    {"Greek", "Γεώργιος Παπαδόπουλος"},
    {"Cyrillic", "Анна Иванова"},
    {"Arabic", "محمد عبد الله"},
    {"Hebrew", "דוד כהן"},
    {"Thai", "สมชาย ใจดี"},
    {"Devanagari", "नमस्ते शर्मा"},
    {"CJK", "王小明 Wang Xiaoming"},
    {"Hangul", "김민준"},
    {"emoji with joiners", "Lia \xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7 Reis"},
    {"a line break inside", "Ana\nSegunda"},
    {"a tab inside", "Rui\tTavares"},
};

void exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error != nullptr ? error : "?";
    sqlite3_free(error);
    FAIL() << message << "\n" << sql;
  }
}

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (const char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// Runs of white space as one space: readers differ in where they put line
// and word breaks, not in the characters.
std::string squeezed(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

class ScriptText : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    const auto file = dir_ / "scripts.db";
    create_database(file);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    int id = 0;
    for (const auto& name : kNames) {
      ++id;
      const auto n = std::to_string(id);
      // Each name is a patient's and a diet's, one administration each.
      exec(db, "INSERT INTO PACIENTE VALUES ('X" + n + "', " + quoted(name.text) + ")");
      exec(db, "INSERT INTO INTERNACAO VALUES ('J" + n + "', 'X" + n + "', 'F001', 'S02', 'M" + n + "', '2024-02-20')");
      // Form 2: a diet the diet list offers, as "Todos" selects.
      exec(db, "INSERT INTO DIETPADR (CDDIETPAD, DSDIETPAD, IDFORMDIET) VALUES ('E" + n + "', " + quoted(name.text) +
                   ", '2')");
      exec(db, "INSERT INTO PRESCDIETA VALUES (" + std::to_string(1000 + id) + ", 'J" + n + "', '2024-03-01', 'E" + n +
                   "', 'E', 100.0, NULL)");
      exec(db, "INSERT INTO PRESCDIETAHOR VALUES (" + std::to_string(1000 + id) + ", 10.0)");
    }
    sqlite3_close(db);
    host::db::ConnectionSettings settings;
    settings.engine = "sqlite";
    settings.database = file.string();
    connection_ = host::db::open_connection(settings);
  }

  void expect_every_name(const std::string& definition_file) {
    if (!definition_file.empty()) {
      definition_ = host::report::load_definition(fs::path(VMQ_REPORTS_DIR) / definition_file);
    }
    auto run = context();
    const auto file = dir_ / "scripts.pdf";
    host::report::save_report(definition_, run, file);
    run_command("qpdf --check '" + file.string() + "' > /dev/null");
    const auto poppler = squeezed(run_command("pdftotext '" + file.string() + "' -"));
    const auto mupdf = squeezed(run_command("mutool draw -q -F txt -o - '" + file.string() + "' 2>/dev/null"));
    for (const auto& name : kNames) {
      const auto expected = squeezed(name.text);
      EXPECT_NE(poppler.find(expected), std::string::npos) << name.script << " from poppler:\n" << poppler;
      EXPECT_NE(mupdf.find(expected), std::string::npos) << name.script << " from mupdf:\n" << mupdf;
    }
  }
};

TEST_F(ScriptText, MapNamesReadAsWritten) { expect_every_name(""); }

// The map draws each name bold in its group line and regular in its row:
// a fallback face keeps its weight, as a font of its own.
TEST_F(ScriptText, FallbackFacesKeepTheirBold) {
  auto run = context();
  const auto file = dir_ / "scripts.pdf";
  host::report::save_report(definition_, run, file);
  std::set<std::string> faces;
  std::istringstream fonts(run_command("pdffonts '" + file.string() + "'"));
  for (std::string line; std::getline(fonts, line);) {
    if (const auto plus = line.find('+'); plus != std::string::npos)
      faces.insert(line.substr(plus + 1, line.find(' ') - plus - 1));
  }
  int fallbacks = 0;
  for (const auto& face : faces) {
    if (!face.starts_with("Noto") || !face.ends_with("Regular")) continue;
    ++fallbacks;
    const auto bold = face.substr(0, face.size() - 7) + "Bold";
    EXPECT_TRUE(faces.count(bold)) << face << " without " << bold;
  }
  if (fallbacks == 0) GTEST_SKIP() << "no fallback fonts installed";
}
TEST_F(ScriptText, SummaryNamesReadAsWritten) { expect_every_name("VMQ350.1.json"); }
TEST_F(ScriptText, LabelNamesReadAsWritten) { expect_every_name("VMQ350.2.json"); }

}  // namespace
}  // namespace report_test
