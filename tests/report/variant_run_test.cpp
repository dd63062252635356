// The summary and the label sheet run over the fixture database, through
// every output.
#include <QImage>

#include <sqlite3.h>

#include <algorithm>
#include <sstream>

#include "host/db/date_time.h"
#include "host/report/pages/paged_document.h"
#include "report_fixture.h"

namespace report_test {
namespace {

namespace fs = std::filesystem;

// Splits an exported CSV into its non-empty lines, so element 0 is the line of titles and element
// 1 the first row. The first three bytes are cut unseen; a text shorter than that makes substr
// throw std::out_of_range, which fails the test.
std::vector<std::string> csv_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text.substr(3));  // the byte order mark
  std::string line;
  while (std::getline(in, line)) {
    // getline cuts at the line feed alone, so the carriage return of a CRLF ending would stay on
    // the line and break the exact comparisons. A line that held nothing else is empty after this
    // and is dropped by the next check.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Adds to the fixture a choice of definition and a way to read an output back as text. A test sets
// definition_ and filters_ first and saves afterwards; both keep their values between saves, so
// one set of filters can be run through several definitions.
class Variants : public ReportTest {
 protected:
  // Replaces definition_ as a whole, so edits a test made to it before are gone, while the filters
  // and the database stay as they were.
  void use_variant(const char* name) { definition_ = host::report::load_definition(fs::path(VMQ_REPORTS_DIR) / name); }
  // Sets a window whose start, 22, is later than its end, 6, with the flag that goes with it. It
  // stays in force for the later runs of the same test.
  void night_window() {
    filters_.hour_start = 22.0;
    filters_.hour_end = 6.0;
    filters_.starts_after_end = "S";
  }
  // Runs definition_ into the test's folder and gives back the file's bytes. The context is made
  // anew for each call, so changes to the filters or the database since the last save are taken
  // in. The kind of output follows from the name's extension: the tests get CSV, HTML and PDF
  // through this one call.
  std::string save(const std::string& name) {
    auto run = context();
    summary_ = host::report::save_report(definition_, run, dir_ / name);
    return read_file(dir_ / name);
  }
  // Saves the PDF and has pdftotext print its words to standard output, where -layout keeps the
  // columns of a line side by side and a form feed ends each page. The path goes to a shell
  // between single quotes, so a name must not hold one.
  std::string pdf_text(const std::string& name) {
    save(name);
    return run_command("pdftotext -layout '" + (dir_ / name).string() + "' -");
  }
  // What the latest save reported, a save made through pdf_text included; check it before the next
  // one overwrites it.
  host::report::RunSummary summary_;
};

// Follows one set of administrations through three definitions. The summary dates a morning by the
// evening its night began: 02:00 of 02/03 is listed under 01/03, after 22:00 and 23:59. The added
// 22:00 of 03/03 must not show, since that night begins after the period.
TEST_F(Variants, SummaryTakesANightFromItsEveningThroughTheNextMorning) {
  use_variant("VMQ350.1.json");
  night_window();
  // 02:00 of 02/03 and of 03/03 (the morning after the period), 22:00 of 03/03.
  execute_sql(dir_ / "fixture-0.db",
              "INSERT INTO PRESCDIETA VALUES (9, 'I001', '2024-03-02', 'D01', 'E', 250.0, 62.5),"
              " (10, 'I001', '2024-03-03', 'D01', 'E', 250.0, 62.5);"
              "INSERT INTO PRESCDIETAHOR VALUES (9, 2.0), (10, 2.0), (10, 22.0);");
  // 00:00 and 06:00 of 01/03 belong to the night before the period.
  EXPECT_EQ(csv_lines(save("consolidado.csv")),
            (std::vector<std::string>{"Data;Horário;Código;Dieta;Via;Administrações;Volume (ml)",
                                      "01/03/2024;22:00;D01;Nutrison Energy;Enteral;1;250,0",
                                      "01/03/2024;23:59;D03;NPT Adulto;Parenteral;1;1000,0",
                                      "01/03/2024;02:00;D01;Nutrison Energy;Enteral;1;250,0",
                                      "02/03/2024;02:00;D01;Nutrison Energy;Enteral;1;250,0"}));
  // One for each line below the titles: three of the first night and one of the second, the same 3
  // and 1 the night totals of the PDF give.
  EXPECT_EQ(summary_.rows, 4);
  const auto text = pdf_text("consolidado.pdf");
  for (const char* expected :
       {"Noite de 01/03/2024 para 02/03/2024", "Total da noite de 01/03/2024 para 02/03/2024 — administrações: 3",
        "Noite de 02/03/2024 para 03/03/2024", "Total da noite de 02/03/2024 para 03/03/2024 — administrações: 1"}) {
    EXPECT_TRUE(contains(text, expected)) << expected << "\n" << text;
  }
  // With a window across midnight the headings name the two dates of the night, so the heading of
  // a plain day must be gone.
  EXPECT_FALSE(contains(text, "Data: ")) << text;
  // The order is that of the night, not of the clock, which would put 02:00 first.
  EXPECT_LT(text.find("Horário 23:59"), text.find("Horário 02:00")) << text;

  // The map and the labels: the same night, each row with its own date.
  definition_ = sample_definition();
  // Only the definition changed, so the night window and the three added administrations hold for
  // the map as well.
  const auto map = pdf_text("mapa.pdf");
  EXPECT_TRUE(contains(map, "Noite de 01/03/2024 para 02/03/2024")) << map;
  const auto map_rows = csv_lines(save("mapa.csv"));
  // An assertion that stops the test, because rows 1 to 3 are indexed right below.
  ASSERT_GE(map_rows.size(), 4u);
  // Here a row after midnight keeps its calendar date: the administration the summary lists as
  // 01/03 at 02:00 is 02/03 at 02:00 on the map.
  EXPECT_TRUE(contains(map_rows[1], "I001;P001;Ana Souza;L101;01/03/2024;") && contains(map_rows[1], ";22:00"));
  EXPECT_TRUE(contains(map_rows[2], "I001;P001;Ana Souza;L101;02/03/2024;") && contains(map_rows[2], ";02:00"));
  EXPECT_TRUE(contains(map_rows[3], "I001;P001;Ana Souza;L101;03/03/2024;") && contains(map_rows[3], ";02:00"));
  use_variant("VMQ350.2.json");
  const auto labels = csv_lines(save("etiquetas.csv"));
  // The titles and four labels, one for each administration the summary counted above.
  ASSERT_EQ(labels.size(), 5u);
  EXPECT_TRUE(contains(labels[1], ";01/03/2024;22:00")) << labels[1];
  EXPECT_TRUE(contains(labels[2], ";02/03/2024;02:00")) << labels[2];
  EXPECT_TRUE(contains(labels[3], ";03/03/2024;02:00")) << labels[3];
}

// The totals must agree with one another: 9 administrations on 01/03 and 1 on 02/03 make the 10 of
// the general total, and 3.500,5 ml plus 250,0 ml its 3.750,5 ml.
TEST_F(Variants, SummaryPagesCarrySubtotalsDayTotalsAndTheTotalPerDiet) {
  use_variant("VMQ350.1.json");
  const auto text = pdf_text("consolidado.pdf");
  for (const char* expected :
       {"Consolidado para preparo", "Data: 01/03/2024", "Horário 08:00",
        "Subtotal do horário 08:00 — administrações: 1 · volume: 250,0 ml",
        "Total do dia 01/03/2024 — administrações: 9 · volume: 3.500,5 ml", "Data: 02/03/2024",
        "Total do período por dieta", "Total geral — administrações: 10 · volume: 3.750,5 ml", "página 1 de 1"}) {
    EXPECT_TRUE(contains(text, expected)) << expected << "\n" << text;
  }
  // Times of a day in the order of the day when no window is given.
  EXPECT_LT(text.find("Horário 00:00"), text.find("Horário 23:59")) << text;
  // The total per diet follows the day totals.
  EXPECT_LT(text.find("Total do dia 02/03/2024"), text.find("Total do período por dieta")) << text;
}

// The heading is matched together with the section tag right before it, which shows the totals
// open a section of their own instead of following as more rows of the days' table. The row
// checked adds up two administrations of 1.000 ml.
TEST_F(Variants, SummaryHtmlKeepsTheTotalPerDietInItsOwnTable) {
  use_variant("VMQ350.1.json");
  const auto html = save("consolidado.html");
  EXPECT_TRUE(contains(html, "<section class=\"totals\">\n<h2>Total do período por dieta</h2>")) << html;
  EXPECT_TRUE(contains(
      html, "<td>NPT Adulto</td><td>Parenteral</td><td class=\"right\">2</td><td class=\"right\">2.000,0</td>"))
      << html;
  EXPECT_TRUE(contains(html, "Total geral — administrações: 10 · volume: 3.750,5 ml"));
}

// The same placeholder adds up whatever its footer closes: 3.000,0 ml over the 6 rows of the first
// group, 3.750,5 ml over the whole report. A sum over NADA prints as nothing between the brackets,
// neither a zero nor an error.
TEST_F(Variants, SumsInFootersOfADetailedReport) {
  definition_.groups[0].footer = "Total do serviço: {count} · {sum(QTVOLUME)} ml";
  definition_.footer = "Volume total: {sum(QTVOLUME)} ml; vazão {sum(QTVAZAO):number}; nada [{sum(NADA)}]";
  const auto html = save("mapa.html");
  EXPECT_TRUE(contains(html, "Total do serviço: 6 · 3.000,0 ml")) << html;
  EXPECT_TRUE(contains(html, "Volume total: 3.750,5 ml; vazão 358,4; nada []")) << html;
}

TEST_F(Variants, LabelsExportOneRowPerAdministrationWithTheLabelsFields) {
  use_variant("VMQ350.2.json");
  const auto lines = csv_lines(save("etiquetas.csv"));
  // The titles and the fixture's 10 administrations.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0],
            "Paciente;Cód. paciente;Leito;Serviço;Dieta;Via;Volume (ml);Vazão (ml/h);Data;Horário;"
            "Densidade (kcal/ml);Validade;Conservação;Controle;Preparo previsto;Via de infusão;"
            "Osmolaridade (mOsm/L)");
  // In the map's order; a null rate is a gravity or bolus administration.
  // The fixture is a database from before the venous access and the
  // osmolarity: their fields are empty.
  EXPECT_EQ(lines[1],
            "Ana Souza;P001;L101;UTI Adulto;Nutrison Energy;Enteral;250,0;62,5;01/03/2024;08:00;"
            "1,5;02/03/2024 07:00;Temperatura ambiente;10800;01/03/2024 07:00;;");
  EXPECT_TRUE(contains(lines[7], "Carla Dias;P003;L201;Clínica Médica;")) << lines[7];
  EXPECT_TRUE(contains(lines[7], ";200,0;gravitacional/bolus;01/03/2024;06:00")) << lines[7];
  // Pages and HTML show the units the flat exports keep in the titles.
  const auto html = save("etiquetas.html");
  EXPECT_TRUE(contains(html, "<td class=\"right\">250,0 ml</td><td class=\"right\">62,5 ml/h</td>")) << html;
}

// The 60 extra rows and the fixture's 10 make 70 labels; at 21 to a sheet three sheets hold 63 and
// the fourth takes the last 7.
TEST_F(Variants, LabelSheetsHoldTwentyOneLabelsAndShowTheirFields) {
  use_variant("VMQ350.2.json");
  use_database(60);
  const auto text = pdf_text("etiquetas.pdf");
  EXPECT_EQ(summary_.rows, 70);
  EXPECT_EQ(summary_.pages, 4);
  for (const char* expected : {"Carla Dias", "Pront. P003 · Leito L201", "gravitacional/bolus", "01/03/2024 às 06:00",
                               "NPT Adulto", "Parenteral · 1.000,0 ml · 41,7 ml/h"}) {
    EXPECT_TRUE(contains(text, expected)) << expected << "\n" << text;
  }
  EXPECT_FALSE(contains(text, "página")) << "a page footer would print on the labels";

  // The pages are also rendered as images, from a context of their own. A4 is 210 by 297 mm, which
  // at 72 dots to the inch gives 595 by 842 pixels; an image cut down to the printable area would
  // be smaller.
  auto run = context();
  const auto pages = host::report::render_png_pages(definition_, run, dir_ / "preview", 72);
  ASSERT_EQ(pages.files.size(), 4u);
  // A file QImage can't read gives a null image of width 0, so the size checks also prove that the
  // page was written as an image.
  const QImage first(QString::fromStdString(pages.files[0].string()));
  EXPECT_EQ(first.width(), 595);  // A4 at 72 dpi, from the sheet's edge
  EXPECT_EQ(first.height(), 842);
}

// A label's preparation is planned the site's lead time (an hour here)
// before its administration, and its expiry is that plus its diet's hang
// time, to the minute, across midnight, month and year ends and a leap
// day; its control number is the prescription and the slot, the same on
// every run.
TEST_F(Variants, LabelsExpireAfterTheDietsHangTimeFromThePlannedPreparation) {
  struct Case {
    int prescription;
    const char* date;
    // In decimal hours, as the table stores it: 8.25 is 08:15 and 18.5 is 18:30.
    double hour;
    double hang_hours;
    const char* preparation;
    const char* expiry;
    // The prescription followed by the slot as four digits: 901 at 22.0 gives 9012200, 907 at 8.25
    // gives 9070815.
    const char* control;
  };
  // Case 902 read through: 23.98333333 is 23:59, an hour earlier is 22:59 of 29/02, and 24 hours
  // on is 22:59 of 01/03, as 2024 has a 29th of February. In case 906 the lead time alone crosses
  // midnight, into the day and month before, and a hang time of 0 makes the expiry equal to the
  // preparation.
  const Case cases[] = {
      {901, "2024-03-01", 22.0, 4, "01/03/2024 21:00", "02/03/2024 01:00", "9012200"},
      {902, "2024-02-29", 23.98333333, 24, "29/02/2024 22:59", "01/03/2024 22:59", "9022359"},
      {903, "2024-03-31", 20.0, 6, "31/03/2024 19:00", "01/04/2024 01:00", "9032000"},
      {904, "2024-12-31", 23.0, 2.5, "31/12/2024 22:00", "01/01/2025 00:30", "9042300"},
      {905, "2023-02-28", 18.5, 8, "28/02/2023 17:30", "01/03/2023 01:30", "9051830"},
      {906, "2024-05-01", 0.0, 0, "30/04/2024 23:00", "30/04/2024 23:00", "9060000"},
      {907, "2024-03-01", 8.25, 48, "01/03/2024 07:15", "03/03/2024 07:15", "9070815"},
      {908, "2024-01-31", 12.0, 0.5, "31/01/2024 11:00", "31/01/2024 11:30", "9081200"},
  };
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "fixture-0.db").c_str(), &db), SQLITE_OK);
    // One transaction for the 24 inserts, so SQLite commits once and the run sees all the cases or
    // none.
    std::string sql = "BEGIN;";
    for (const auto& c : cases) {
      const auto id = std::to_string(c.prescription);
      // A diet for each case, named after its prescription, because the hang time belongs to the
      // diet: sharing one would give two cases the same expiry rule.
      sql += "INSERT INTO DIETPADR VALUES ('X" + id + "', 'Dieta " + id + "', '2', " + std::to_string(c.hang_hours) +
             ", 'Ambiente', 1.0);";
      sql += "INSERT INTO PRESCDIETA VALUES (" + id + ", 'I003', '" + c.date + "', 'X" + id + "', 'E', 100.0, 20.0);";
      // std::to_string keeps six decimals, so 23.98333333 is stored as 23.983333. That is still
      // 23:59 once rounded to the minute, but a slot cut down instead of rounded would come out as
      // 23:58.
      sql += "INSERT INTO PRESCDIETAHOR VALUES (" + id + ", " + std::to_string(c.hour) + ");";
    }
    sql += "COMMIT;";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  use_database(0);
  use_variant("VMQ350.2.json");
  // Wide enough for the earliest case, 28/02/2023, and the latest, 31/12/2024.
  filters_.start = host::EncodeDate(2023, 1, 1);
  filters_.end = host::EncodeDate(2025, 12, 31);
  // Limits the run to the diets listed next, which keeps the fixture's own administrations out and
  // lets the line count be exact.
  filters_.all_diets = false;
  // Builds a quoted list, 'X901','X902' and so on, with a comma before each item but the first.
  for (const auto& c : cases)
    filters_.diets += std::string(filters_.diets.empty() ? "" : ",") + "'X" + std::to_string(c.prescription) + "'";
  const auto lines = csv_lines(save("validade.csv"));
  // The streamed part runs only when the check fails, so the second save costs nothing otherwise.
  ASSERT_EQ(lines.size(), std::size(cases) + 1) << save("validade.csv");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prescription);
    // Rows are found by control number, not by position, so the cases need not stand in the
    // report's order. The semicolons on both sides make the whole field match, not a part of a
    // longer one.
    const auto found = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
      return contains(line, std::string(";") + c.control + ";");
    });
    ASSERT_NE(found, lines.end());
    EXPECT_TRUE(contains(*found, std::string(";") + c.expiry + ";Ambiente;")) << *found;
    // The two empty fields at the end are the venous access and the osmolarity, which this
    // database doesn't have.
    EXPECT_TRUE(found->ends_with(std::string(";") + c.control + ";" + c.preparation + ";;")) << *found;
  }
  // A diet whose hang time nobody filled in says so instead of guessing.
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / "fixture-0.db").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(db, "UPDATE DIETPADR SET QTHRVALIDADE = NULL WHERE CDDIETPAD = 'X901'", nullptr, nullptr, nullptr),
        SQLITE_OK);
    sqlite3_close(db);
  }
  // The filters still list the cases' diets. The control number is unchanged, since it doesn't
  // depend on the hang time; the storage text stays beside the missing expiry.
  use_database(0);
  EXPECT_TRUE(contains(save("sem-validade.csv"), ";não informada;Ambiente;9012200"));
}

// A parenteral label names the venous access and the formula's
// osmolarity where the database has them, either alone or both, neither on
// a database without the columns; an enteral label never prints them,
// whatever its row holds. The sheet puts them on lines it has anyway (the
// formula's, the intravenous statement), the roll on one of their own.
TEST_F(Variants, ParenteralLabelsNameTheAccessAndOsmolarityTheDataHas) {
  for (const char* variant : {"VMQ350.2.json", "VMQ350.3.json"}) {
    use_variant(variant);
    // Taken before the columns exist: the statement that the bag is for intravenous use must print
    // without them, with nothing added to it.
    const auto before = pdf_text("sem-colunas.pdf");
    EXPECT_FALSE(contains(before, "Via:")) << before;
    EXPECT_FALSE(contains(before, "mOsm/L")) << before;
    EXPECT_TRUE(contains(before, "USO INTRAVENOSO")) << before;
  }

  // Enteral rows get an access and each diet an osmolarity of 320, so that a label printing them
  // for an enteral diet shows up as "Periférica" or "320 mOsm/L". Parenteral rows keep a null
  // access until a case sets it.
  execute_sql(dir_ / "fixture-0.db",
              "ALTER TABLE PRESCDIETA ADD IDVIAINFUSAO CHAR(1); ALTER TABLE DIETPADR ADD QTOSMOLARIDADE NUMERIC(6,1);"
              "UPDATE PRESCDIETA SET IDVIAINFUSAO = 'P' WHERE IDVIA = 'E'; UPDATE DIETPADR SET QTOSMOLARIDADE = 320;");
  struct Case {
    const char* what;
    // Run on the database as the case before left it, not on a fresh one.
    const char* data;
    std::vector<const char*> sheet;  // each on the two parenteral labels
    std::vector<const char*> roll;
    // Must be missing from both variants, on enteral and parenteral labels alike.
    std::vector<const char*> absent;
  };
  // The order matters, since the changes add up. "neither" clears just the osmolarity and relies
  // on the null access set by "the osmolarity alone"; moved to another place it would still find
  // an access to print.
  const Case cases[] = {
      {"both",
       "UPDATE PRESCDIETA SET IDVIAINFUSAO = 'C' WHERE IDVIA = 'P';"
       "UPDATE DIETPADR SET QTOSMOLARIDADE = 1450 WHERE CDDIETPAD = 'D03';",
       {"USO INTRAVENOSO · Via: Central", "1.450 mOsm/L"},
       {"Via: Central · Osmolaridade: 1.450 mOsm/L"},
       {"Periférica", "320 mOsm/L"}},
      {"the access alone",
       "UPDATE PRESCDIETA SET IDVIAINFUSAO = 'P' WHERE IDVIA = 'P';"
       "UPDATE DIETPADR SET QTOSMOLARIDADE = NULL WHERE CDDIETPAD = 'D03';",
       {"USO INTRAVENOSO · Via: Periférica"},
       {"Via: Periférica"},
       {"mOsm/L", "Via: Central"}},
      {"the osmolarity alone",
       "UPDATE PRESCDIETA SET IDVIAINFUSAO = NULL WHERE IDVIA = 'P';"
       "UPDATE DIETPADR SET QTOSMOLARIDADE = 850 WHERE CDDIETPAD = 'D03';",
       {"850 mOsm/L"},
       {"Osmolaridade: 850 mOsm/L"},
       {"Via:", "320 mOsm/L"}},
      {"neither", "UPDATE DIETPADR SET QTOSMOLARIDADE = NULL WHERE CDDIETPAD = 'D03';", {}, {}, {"Via:", "mOsm/L"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    execute_sql(dir_ / "fixture-0.db", c.data);
    use_database(0);
    for (const char* variant : {"VMQ350.2.json", "VMQ350.3.json"}) {
      SCOPED_TRACE(variant);
      use_variant(variant);
      const auto text = pdf_text("acesso.pdf");
      for (const char* shown : std::string(variant) == "VMQ350.2.json" ? c.sheet : c.roll) {
        std::size_t times = 0;
        // Counts the places where the text stands, stepping one character past each find. Two are
        // expected, one for each parenteral label; a third would mean it reached an enteral one.
        for (auto at = text.find(shown); at != std::string::npos; at = text.find(shown, at + 1)) ++times;
        EXPECT_EQ(times, 2u) << shown << "\n" << text;
      }
      for (const char* absent : c.absent) EXPECT_FALSE(contains(text, absent)) << absent << "\n" << text;
      // The added texts must fit as they are, without a label being shortened to make room.
      EXPECT_EQ(summary_.shortened_labels, 0) << text;
    }
  }
}

TEST_F(Variants, AnEmptySelectionStillGivesABlankSheet) {
  use_variant("VMQ350.2.json");
  // A branch without rows in the fixture: the run must end normally, with a page to show, rather
  // than fail.
  filters_.branch = "F009";
  (void)pdf_text("etiquetas.pdf");
  EXPECT_EQ(summary_.rows, 0);
  EXPECT_EQ(summary_.pages, 1);
}

TEST_F(Variants, SumsOfAGroupThatSpansPagesAreWholeOnItsLastPage) {
  use_database(200);
  definition_.groups[0].footer = "Total do serviço: {count} · {sum(QTVOLUME)} ml";
  const auto text = pdf_text("mapa.pdf");
  // Without several pages the group would not be cut, and the sum below would prove nothing about
  // carrying it on. The 200 added volumes, 10 to 209 ml, make 21.900 ml, and the group's first 6
  // rows the other 3.000.
  ASSERT_GT(summary_.pages, 3);
  // 6 rows of 3.000 ml and 200 of 10 ... 209 ml, painted from the page where the group goes on.
  EXPECT_TRUE(contains(text, "Total do serviço: 206 · 24.900,0 ml")) << text;
}

// Pages are painted from the last to the first and then again. Equal images show that a page
// doesn't depend on which one was painted before it, as it would if totals were carried along
// while painting.
TEST_F(Variants, SummaryPagesPaintAlikeInAnyOrder) {
  use_variant("VMQ350.1.json");
  use_database(400);
  auto run = context();
  host::report::PagedDocument document(definition_, run);
  // With fewer than three pages the first, second and last would not be three different ones.
  ASSERT_GE(document.pages(), 3);
  const auto last = document.page_image(document.pages(), 40);
  const auto second = document.page_image(2, 40);
  const auto first = document.page_image(1, 40);
  EXPECT_EQ(document.page_image(2, 40), second);
  EXPECT_EQ(document.page_image(document.pages(), 40), last);
  // Guards the comparisons above: pages painted all blank would be equal too.
  EXPECT_NE(first, second);
  // Another page setup lays the same summary out again, without the database.
  auto setup = document.page_setup();
  setup.orientation = host::report::PageOrientation::Landscape;
  document.set_page_setup(setup);
  EXPECT_GE(document.pages(), 1);
  // The 400 extra rows and the fixture's 10, still counted after the new layout.
  EXPECT_EQ(document.rows(), 410);
}

// Wherever a page break falls, a group's footer comes after at least one
// of its lines on the same page, never alone under "(continuação)".
TEST_F(Variants, SummaryFootersStayWithTheirLastLine) {
  use_variant("VMQ350.1.json");
  int pages_seen = 0;
  // Three sizes move the page breaks to different places within the groups, so that more than one
  // way of cutting them is tried.
  for (int extra : {150, 240, 330}) {
    SCOPED_TRACE(extra);
    use_database(extra);
    const auto text = pdf_text("consolidado-" + std::to_string(extra) + ".pdf");
    std::istringstream pages(text);
    std::string page;
    // pdftotext ends a page with a form feed, so each turn of this loop reads one page.
    while (std::getline(pages, page, '\f')) {
      std::istringstream lines(page);
      std::string line;
      bool below_titles = false;
      while (std::getline(lines, line)) {
        // Skips everything down to the column titles, known by two of them standing on one line. A
        // page without such a line is neither checked nor counted.
        if (!below_titles) {
          below_titles = contains(line, "Administrações") && contains(line, "Volume (ml)");
          continue;
        }
        // A heading repeated after a break doesn't count as a line of the group. The first line
        // left after these is the one judged, and the rest of the page is not looked at.
        if (line.empty() || contains(line, "(continuação)")) continue;
        ++pages_seen;
        EXPECT_FALSE(contains(line, "Subtotal do horário") || contains(line, "Total do dia")) << line << "\n" << page;
        break;
      }
    }
  }
  // Fails if the titles were not recognised, in which case the loop would have checked nothing and
  // passed.
  EXPECT_GT(pages_seen, 6);
}

// The 1200 extra rows bring the fixture's 10 to 1.210 and the 6 of the first group to 1.206, both
// past the point where a thousands separator is due.
TEST_F(Variants, CountsReadWithThousandsLikeTheVolumes) {
  use_database(1200);
  const auto html = save("mapa.html");
  EXPECT_TRUE(contains(html, "Total de administrações: 1.210")) << html.substr(html.size() - 400);
  EXPECT_TRUE(contains(html, "Total do serviço: 1.206")) << "the group of the 1200 rows";
}

TEST_F(Variants, EveryTableOfTheHtmlHasTheDefinitionsColumnWidths) {
  for (const char* variant : {"VMQ350.json", "VMQ350.1.json"}) {
    SCOPED_TRACE(variant);
    use_variant(variant);
    const auto html = save("out.html");
    std::vector<std::string> column_sets;
    // Takes from each table the text between its opening tag and the end of its column widths, so
    // comparing the pieces compares the widths themselves.
    for (auto at = html.find("<table>"); at != std::string::npos; at = html.find("<table>", at + 1)) {
      const auto end = html.find("</colgroup>", at);
      ASSERT_NE(end, std::string::npos);
      // Also catches a table without widths: the search would then run on to the next table's,
      // past this one's titles.
      ASSERT_LT(end, html.find("<thead>", at)) << "widths before the titles";
      column_sets.push_back(html.substr(at, end - at));
    }
    ASSERT_GE(column_sets.size(), 2u);
    for (const auto& set : column_sets) EXPECT_EQ(set, column_sets.front());
    EXPECT_TRUE(contains(html, "table-layout:fixed"));
  }
  // The map: 26 of 272 mm for the date, 100 for the diet.
  use_variant("VMQ350.json");
  const auto map = save("mapa.html");
  // 26 / 272 is 9.56 % and 100 / 272 is 36.76 %, rounded to two decimals.
  EXPECT_TRUE(contains(map, "<colgroup><col style=\"width:9.56%\"><col style=\"width:36.76%\">")) << map;
}

}  // namespace
}  // namespace report_test
