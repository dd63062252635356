#include <sqlite3.h>

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "report_fixture.h"

namespace report_test {
namespace {

class Paged : public ReportTest {
 protected:
  // Keeps the columns side by side as on the page, so a row's cells stay on one text line, and
  // writes to standard output, which run_command returns.
  std::string pdf_text(const std::filesystem::path& file) {
    return run_command("pdftotext -layout '" + file.string() + "' -");
  }
};

TEST_F(Paged, PdfCarriesRealTextOfTitleBranchAndRows) {
  auto run = context();
  const auto file = dir_ / "mapa.pdf";
  const auto summary = host::report::save_report(definition_, run, file);
  EXPECT_EQ(summary.rows, 10);
  EXPECT_EQ(summary.pages, 1);
  // One query per run: the pages come from the spooled rows.
  EXPECT_EQ(before_query_calls_, 1);
  const auto text = pdf_text(file);
  for (const char* expected :
       {"Mapa de Enteral/Parenteral", "Período: 01/03/2024 a 02/03/2024", "Filial: F001 - Hospital Central",
        "Horário de administração: 00:00 a 23:59", "Serviço: S01 - UTI Adulto",
        "Paciente: Ana Souza (P001) - Leito L101", "Nutrison Energy", "Parenteral", "1.000,0", "62,5", "23:59",
        "Administrações do paciente: 4", "Total do serviço: 6", "Total de administrações: 10", "página 1 de 1"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  }
}

// The font draws "fi", "fl" and "ff" as one glyph each: the PDF's text must
// still hold every character, so a search for "fibras" finds the page.
TEST_F(Paged, LigaturesKeepTheirCharactersInThePdfText) {
  definition_.title = "Dieta com fibras, flúor e suflê efervescente";
  auto run = context();
  const auto file = dir_ / "mapa.pdf";
  host::report::save_report(definition_, run, file);
  const auto text = pdf_text(file);
  EXPECT_NE(text.find(definition_.title), std::string::npos) << text;
}

// The title as the pages show it, the program that wrote the file and when:
// in the document's information and in its XMP metadata, the time from
// SOURCE_DATE_EPOCH so two runs make the same facts; and the language the
// pages are in, for readers that speak them.
TEST_F(Paged, PdfTellsItsExpandedTitleProducerAndDates) {
  definition_.title = "Mapa de {P_DTINI} a {P_DTFIN}";
  ::setenv("SOURCE_DATE_EPOCH", "1709294400", 1);  // 2024-03-01 12:00:00 UTC
  auto run = context();
  const auto file = dir_ / "mapa.pdf";
  host::report::save_report(definition_, run, file);
  ::unsetenv("SOURCE_DATE_EPOCH");
  const auto info = run_command("pdfinfo -isodates '" + file.string() + "'");
  const auto metadata = run_command("pdfinfo -meta '" + file.string() + "'");
  const auto language = run_command("mutool show '" + file.string() + "' trailer/Root/Lang");
  for (const auto& [source, text, expected] : std::vector<std::tuple<const char*, std::string, std::string>>{
           {"catalog", language, "(pt-BR)"},
           {"info", info, "Title:           Mapa de 01/03/2024 a 02/03/2024\n"},
           {"info", info, "Producer:        vmq35000 "},
           {"info", info, "CreationDate:    2024-03-01T12:00:00Z\n"},
           {"info", info, "ModDate:         2024-03-01T12:00:00Z\n"},
           {"XMP", metadata, "<rdf:li xml:lang=\"x-default\">Mapa de 01/03/2024 a 02/03/2024</rdf:li>"},
           {"XMP", metadata, "<xmp:CreateDate>2024-03-01T12:00:00Z</xmp:CreateDate>"},
           {"XMP", metadata, "<xmp:ModifyDate>2024-03-01T12:00:00Z</xmp:ModifyDate>"},
           {"XMP", metadata, "<pdf:Producer>vmq35000 "},
       }) {
    EXPECT_NE(text.find(expected), std::string::npos) << source << " lacks " << expected << "\n" << text;
  }
}

// A subset's tag follows from its glyphs: the same text gives the same tag
// in another document, other glyphs another tag.
TEST_F(Paged, SubsetTagsFollowTheirGlyphs) {
  // Each call overwrites the same file and returns the tag of the bold face, the one the title is
  // expected to use.
  const auto bold_face = [this](const std::string& title) {
    definition_.title = title;
    auto run = context();
    const auto file = dir_ / "mapa.pdf";
    host::report::save_report(definition_, run, file);
    const auto fonts = run_command("pdffonts '" + file.string() + "'");
    // A subset font is listed as six letters, a plus sign and the font's name, so the tag is the
    // six characters before the match. The blank after the name keeps longer font names from
    // matching.
    const auto at = fonts.find("+DejaVuSansBold ");
    // EXPECT and not ASSERT, because ASSERT returns without a value and this lambda returns a
    // string; the next line covers the failed search.
    EXPECT_NE(at, std::string::npos) << fonts;
    return at == std::string::npos ? std::string() : fonts.substr(at - 6, 6);
  };
  const auto first = bold_face("Mapa de Enteral/Parenteral");
  EXPECT_EQ(bold_face("Mapa de Enteral/Parenteral"), first);
  // X, Y and Z are letters the first title lacks, so the subset gains glyphs and its tag has to
  // change.
  EXPECT_NE(bold_face("Mapa de Enteral/Parenteral XYZ"), first);
}

TEST_F(Paged, LongGroupsContinueOnNumberedPages) {
  use_database(150);
  auto run = context();
  const auto file = dir_ / "mapa.pdf";
  const auto summary = host::report::save_report(definition_, run, file);
  EXPECT_EQ(summary.rows, 160);
  ASSERT_GE(summary.pages, 3);
  const auto text = pdf_text(file);
  const auto pages = std::to_string(summary.pages);
  for (int page = 1; page <= summary.pages; ++page) {
    const auto footer = "página " + std::to_string(page) + " de " + pages;
    EXPECT_NE(text.find(footer), std::string::npos) << footer;
  }
  EXPECT_NE(text.find("Paciente: Ana Souza (P001) - Leito L101 (continuação)"), std::string::npos) << text;
  // Title and column titles on every page.
  const std::regex title("Mapa de Enteral/Parenteral");
  EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), title), std::sregex_iterator()),
            summary.pages);
  EXPECT_EQ(run_command("pdfinfo '" + file.string() + "' | grep '^Pages:' | tr -s ' ' | cut -d' ' -f2"), pages + "\n");
}

// The map's outline: every service, each opening to its patients, each
// entry pointing at the page its group begins on (not the pages it goes on
// to, under "(continuação)"). A label sheet, which has no groups, has none.
TEST_F(Paged, MapOutlineListsServicesThenPatientsAtTheirFirstPage) {
  use_database(150);
  auto run = context();
  const auto file = dir_ / "mapa.pdf";
  const auto summary = host::report::save_report(definition_, run, file);
  ASSERT_GE(summary.pages, 3);
  const auto outline = run_command("mutool show '" + file.string() + "' outline");
  std::istringstream lines(outline);
  int services = 0, patients = 0;
  std::string last_service;
  std::vector<std::string> titles;
  for (std::string line; std::getline(lines, line);) {
    static const std::regex entry(R"re(^([+|])\t(\t?)"([^"]*)"\t#page=(\d+))re");
    std::smatch match;
    ASSERT_TRUE(std::regex_search(line, match, entry)) << line;
    const bool patient = match[1] == "|";
    EXPECT_EQ(match[2].length() == 1, patient) << line;
    const std::string title = match[3];
    const int page = std::stoi(match[4]);
    EXPECT_TRUE(title.starts_with(patient ? "Paciente: " : "Serviço: ")) << line;
    // Its heading is on that page, and not as a continuation.
    const auto text = run_command("pdftotext -f " + std::to_string(page) + " -l " + std::to_string(page) + " '" +
                                  file.string() + "' -");
    const auto at = text.find(title);
    ASSERT_NE(at, std::string::npos) << line;
    EXPECT_NE(text.compare(at + title.size(), 14, " (continuação)"), 0) << line;
    titles.push_back(title);
    patient ? ++patients : ++services;
  }
  // As many as the map's rows have.
  auto flat = context();
  const auto csv = dir_ / "mapa.csv";
  host::report::save_report(definition_, flat, csv);
  std::set<std::string> row_services, row_patients;
  std::istringstream rows(read_file(csv));
  std::string row;
  std::getline(rows, row);
  while (std::getline(rows, row)) {
    if (row.empty() || row == "\r") continue;
    const auto first = row.find(';'), second = row.find(';', first + 1), third = row.find(';', second + 1);
    row_services.insert(row.substr(0, first));
    row_patients.insert(row.substr(0, first) + "|" + row.substr(second + 1, third - second - 1));
  }
  EXPECT_EQ(services, static_cast<int>(row_services.size()));
  EXPECT_EQ(patients, static_cast<int>(row_patients.size()));
  EXPECT_EQ(std::set<std::string>(titles.begin(), titles.end()).size(), titles.size()) << "an entry twice";

  definition_ = host::report::load_definition(std::filesystem::path(VMQ_REPORTS_DIR) / "VMQ350.2.json");
  auto labels = context();
  const auto sheet = dir_ / "etiquetas.pdf";
  host::report::save_report(definition_, labels, sheet);
  EXPECT_EQ(run_command("mutool show '" + sheet.string() + "' outline"), "");
}

TEST_F(Paged, PreviewAndPdfBreakPagesAlike) {
  use_database(1200);
  auto pdf_run = context();
  const auto pdf = host::report::save_report(definition_, pdf_run, dir_ / "mapa.pdf");
  for (int dpi : {72, 96, 150}) {
    SCOPED_TRACE(dpi);
    auto png_run = context();
    const auto pages =
        host::report::render_png_pages(definition_, png_run, dir_ / ("preview-" + std::to_string(dpi)), dpi);
    EXPECT_EQ(pages.pages, pdf.pages);
  }
}

// Many patients with runs of different lengths, so group headers, footers
// and the final total fall on every position of a page.
void add_patients(const std::filesystem::path& database, int patients) {
  // One transaction for all the inserts, since SQLite would otherwise commit each statement by
  // itself, which is far slower.
  std::string sql = "BEGIN;";
  // Starts well above the sample's low prescription numbers, so the new ones do not meet them.
  int prescription = 1000;
  for (int p = 0; p < patients; ++p) {
    const auto id = std::to_string(p);
    const auto service = p % 3 == 0 ? "S02" : "S01";
    sql += "INSERT INTO PACIENTE VALUES ('Q" + id + "', 'Paciente " + id + "');";
    sql += "INSERT INTO INTERNACAO VALUES ('J" + id + "', 'Q" + id + "', 'F001', '" + service + "', 'L" + id +
           "', '2024-02-20');";
    // Run lengths go from 1 to 23: patients 0, 1, 2, 3 and 4 get 1, 8, 15, 22 and 6 rows. As 7 and
    // 23 share no factor, any 23 patients in a row cover each length once.
    for (int r = 0; r < (p * 7) % 23 + 1; ++r, ++prescription) {
      const auto rx = std::to_string(prescription);
      // Dates alternate between 1 and 2 March 2024, inside the report's period. The last value is
      // NULL in each fourth row, beginning with the first, and otherwise r and a half, such as 5.5
      // for r = 5.
      sql += "INSERT INTO PRESCDIETA VALUES (" + rx + ", 'J" + id + "', '2024-03-0" + std::to_string(1 + r % 2) +
             "', 'D0" + std::to_string(1 + r % 3) + "', '" + (r % 2 ? "P" : "E") + "', " + std::to_string(50 + r * 10) +
             ", " + (r % 4 ? std::to_string(r) + ".5" : std::string("NULL")) + ");";
      // Steps of five hours round the clock: r = 4 gives 20 and r = 5 gives 1. With at most 23
      // rows, no hour comes twice for one patient.
      sql += "INSERT INTO PRESCDIETAHOR VALUES (" + rx + ", " + std::to_string((r * 5) % 24) + ");";
    }
  }
  sql += "COMMIT;";
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Each page's text with runs of blanks folded: which line stands on which
// page, whatever the glyphs' exact positions.
std::string folded_pages(const std::string& layout_text) {
  // A blank is only remembered when met and written once the next character shows it is needed, so
  // "  A   B  " before a newline becomes "A B".
  std::string out;
  bool blank = false;
  for (const char c : layout_text) {
    if (c == ' ') {
      blank = true;
      continue;
    }
    // Blanks at the start of a line or page and before a newline are dropped. Newlines and form
    // feeds are kept, as they carry the line and page breaks being compared.
    if (blank && c != '\n' && !out.empty() && out.back() != '\n' && out.back() != '\f') out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

TEST_F(Paged, PageBreaksStayAsTheReferenceHasThem) {
  for (const int patients : {40, 150}) {
    SCOPED_TRACE(patients);
    const auto database = dir_ / ("patients-" + std::to_string(patients) + ".db");
    // Adds no extra rows to the sample: the page positions come from add_patients alone. Its
    // formulas use no random values, so the golden text can be compared exactly.
    create_database(database, 0);
    add_patients(database, patients);
    host::db::ConnectionSettings settings;
    settings.database = database.string();
    // Replaces the fixture's connection before context() is called, so the run reads this
    // database.
    connection_ = host::db::open_connection(settings);
    auto run = context();
    const auto file = dir_ / "mapa.pdf";
    host::report::save_report(definition_, run, file);
    expect_golden("VMQ350-" + std::to_string(patients) + "-pages.txt", folded_pages(pdf_text(file)));
  }
}

// Takes the top left pixel as the paper's colour, so an evenly filled image of any colour counts
// as blank. The image must have been loaded, which the caller asserts first.
bool blank(const QImage& image) {
  const auto white = image.pixel(0, 0);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) != white) return false;
    }
  }
  return true;
}

TEST_F(Paged, PngPagesReplaceThoseOfAnEarlierRun) {
  const auto pages_dir = dir_ / "preview";
  use_database(150);
  auto long_run = context();
  const auto many = host::report::render_png_pages(definition_, long_run, pages_dir);
  ASSERT_GE(many.pages, 3);
  ASSERT_EQ(many.files.size(), static_cast<std::size_t>(many.pages));
  EXPECT_EQ(many.files.front(), pages_dir / "page-0001.png");

  // Only the new pages' own names stay: page-00001.png names page 1 too,
  // but no run writes it; what is no page is not the run's to remove.
  write_file(pages_dir / "page-00001.png", "old");
  write_file(pages_dir / "notas.txt", "kept");
  use_database(0);
  auto short_run = context();
  const auto one = host::report::render_png_pages(definition_, short_run, pages_dir, 72);
  ASSERT_EQ(one.pages, 1);
  EXPECT_EQ(one.files, std::vector<std::filesystem::path>{pages_dir / "page-0001.png"});
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(pages_dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"notas.txt", "page-0001.png"}));
  QImage page(QString::fromStdString((pages_dir / "page-0001.png").string()));
  ASSERT_FALSE(page.isNull());
  // A4 landscape at 72 dpi.
  EXPECT_EQ(page.width(), 842);
  EXPECT_EQ(page.height(), 595);
  EXPECT_FALSE(blank(page));
}

TEST_F(Paged, FailedPreviewKeepsTheEarlierPages) {
  const auto pages_dir = dir_ / "preview";
  auto run = context();
  host::report::render_png_pages(definition_, run, pages_dir);
  const auto before = read_file(pages_dir / "page-0001.png");
  run.progress = [](std::int64_t) { return false; };
  EXPECT_THROW(host::report::render_png_pages(definition_, run, pages_dir), host::report::RunCancelled);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(pages_dir))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"page-0001.png"});
  EXPECT_EQ(read_file(pages_dir / "page-0001.png"), before);
}

}  // namespace
}  // namespace report_test
