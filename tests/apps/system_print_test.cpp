// Printing on a system queue tells the truth: a queue that refuses jobs, a
// print service that does not run and an unknown queue fail the run with
// their reason (status 1); the bundled label sheet prints whole on a
// printer with 5 mm margins, and a sheet such margins cut prints, at its
// own positions and with a warning, only where the site accepts it. The queues print to PDF files (cups-pdf) on the
// machine's print service (tests/print_service); without one, the cases that need it are skipped.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "print_service.h"
#include "run_host.h"

namespace {

namespace fs = std::filesystem;
using apps_test::HostRun;
using apps_test::RunExtras;
using apps_test::ScratchDir;
using print_test::PrintService;
using print_test::shell;

class SystemPrint : public testing::Test {
 protected:
  static void SetUpTestSuite() { service_ = std::make_unique<PrintService>(); }
  static void TearDownTestSuite() { service_.reset(); }
  void SetUp() override {
    if (!service_->unavailable().empty()) GTEST_SKIP() << service_->unavailable();
  }
  static inline std::unique_ptr<PrintService> service_;
};

const std::vector<std::string> kOneNight{"report",      "--from", "18/12/2026", "--to", "18/12/2026",
                                         "--time-from", "22:00",  "--time-to",  "06:00"};

HostRun report(std::vector<std::string> extra, const std::vector<std::string>& environment = {}) {
  std::vector<std::string> args = kOneNight;
  args.insert(args.end(), extra.begin(), extra.end());
  return apps_test::run_host_with(args, RunExtras{environment, false, {}, {}, false});
}

// The jobs the service holds for a queue, as `lpstat` lists them.
std::string jobs_of(const std::string& queue) { return shell("lpstat -W all -o " + queue).second; }

TEST(SystemPrintService, AStoppedServiceIsNamedNotTheQueue) {
  ScratchDir scratch;
  // A service address where none answers: the run stops before its queries.
  const auto run = report({"--print", "Sala 2"}, {"CUPS_SERVER=" + (scratch.path() / "no-cups.sock").string()});
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.err.find("O serviço de impressão (CUPS) não está respondendo"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("não foi encontrada"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("sent to printer"), std::string::npos) << run.out;
}

TEST_F(SystemPrint, QueuesThatTakeNoJobFailTheRunWithTheirReason) {
  const auto refusing = service_->add_queue("refusing");
  ASSERT_TRUE(shell("cupsreject -r 'Bandeja sem etiquetas' " + refusing).first);
  const struct {
    std::string queue;
    std::string message;
  } cases[] = {
      {refusing, "A impressora '" + refusing + "' não está aceitando trabalhos: Bandeja sem etiquetas."},
      {service_->unknown_queue(), "A impressora '" + service_->unknown_queue() + "' não foi encontrada."},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.queue);
    const auto run = report({"--print", each.queue});
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.err.find(each.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("sent to printer"), std::string::npos) << run.out;
  }
  EXPECT_EQ(jobs_of(refusing).find(refusing + "-"), std::string::npos) << jobs_of(refusing);
}

// A word's box on the page, in points from the top left corner.
struct Word {
  double left, right, top, bottom;
  double middle() const { return (top + bottom) / 2; }
};

// The words of a PDF's first page. The printed file's fonts are the print
// service's own (Type 3, no text to extract, taller boxes): positions are
// compared, across by the words' edges (either: a glyph may not extract),
// down by their middles.
std::vector<Word> words_of(const fs::path& pdf) {
  const auto [ok, out] = shell("pdftotext -bbox -f 1 -l 1 '" + pdf.string() + "' -");
  EXPECT_TRUE(ok) << out;
  static const std::regex word(
      R"re(<word xMin="(-?[0-9.]+)" yMin="(-?[0-9.]+)" xMax="(-?[0-9.]+)" yMax="(-?[0-9.]+)">)re");
  std::vector<Word> words;
  for (std::sregex_iterator it(out.begin(), out.end(), word), end; it != end; ++it)
    words.push_back(
        {std::stod((*it)[1].str()), std::stod((*it)[3].str()), std::stod((*it)[2].str()), std::stod((*it)[4].str())});
  return words;
}

// A copy of the bundled A4 PPD whose printable area leaves `points` of
// hardware margin on every side.
fs::path ppd_with_margins(const fs::path& dir, double points) {
  const auto ppd = dir / "margins.ppd";
  std::ifstream in(PrintService::driver_ppd());
  std::stringstream text;
  text << in.rdbuf();
  std::string content = text.str();
  const std::string full = "*ImageableArea A4/A4: \"0 0 595 842\"";
  EXPECT_NE(content.find(full), std::string::npos);
  char area[96];
  std::snprintf(area, sizeof area, "*ImageableArea A4/A4: \"%.2f %.2f %.2f %.2f\"", points, points, 595 - points,
                842 - points);
  content.replace(content.find(full), full.size(), area);
  std::ofstream(ppd) << content;
  return ppd;
}

// The file the service printed for the queue's newest job (and forgets it).
fs::path printed_file_of(const std::string& queue) {
  const auto jobs = jobs_of(queue);
  std::smatch id;
  if (!std::regex_search(jobs, id, std::regex(queue + "-[0-9]+"))) {
    ADD_FAILURE() << jobs;
    return {};
  }
  return PrintService::printed_file(id.str());
}

const std::vector<std::string> kLabelVariant{"--variant", "Etiquetas de administração"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// The bundled sheet keeps every label 5 mm inside the sheet's edge: on a
// printer that reaches no closer, nothing is cut, the run warns of nothing
// and every label's bars scan once the margins are blanked out of the
// printed pages, as such a printer would leave them.
TEST_F(SystemPrint, BundledSheetPrintsWholeOnAPrinterWithFiveMillimetreMargins) {
  ScratchDir scratch;
  const auto queue = service_->add_queue("five", ppd_with_margins(scratch.path(), 5 * 72 / 25.4));
  // A month: several sheets.
  const auto month = [&](const std::vector<std::string>& more) {
    return apps_test::run_host_with(
        with(with({"report", "--from", "01/12/2026", "--to", "31/12/2026"}, kLabelVariant), more),
        RunExtras{{}, false, {}, {}, false});
  };
  const auto csv = scratch.path() / "labels.csv";
  ASSERT_EQ(month({"--out", csv.string()}).status, 0);
  std::vector<std::string> expected;
  {
    std::ifstream in(csv);
    std::string line;
    std::getline(in, line);
    // The control number's column, by its title.
    std::size_t column = 0;
    for (std::size_t at = 0; line.compare(at, 8, "Controle") != 0; at = line.find(';', at) + 1) {
      ASSERT_NE(line.find(';', at), std::string::npos) << line;
      ++column;
    }
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty()) continue;
      std::size_t at = 0;
      for (std::size_t skipped = 0; skipped < column; ++skipped) at = line.find(';', at) + 1;
      expected.push_back(line.substr(at, line.find(';', at) - at));
    }
  }
  ASSERT_GT(expected.size(), 18u) << "more than a sheet, so more than one page is scanned";
  std::sort(expected.begin(), expected.end());

  const auto printed = month({"--print", queue});
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_EQ(printed.err.find("não será impressa"), std::string::npos) << printed.err;
  const auto file = printed_file_of(queue);
  ASSERT_FALSE(file.empty());
  const auto pages = scratch.path() / "page";
  shell("pdftoppm -r 300 -gray -png '" + file.string() + "' '" + pages.string() + "'");
  fs::remove(file);
  std::vector<std::string> scanned;
  const int margin = static_cast<int>(std::ceil(5 / 25.4 * 300));
  for (const auto& entry : fs::directory_iterator(scratch.path())) {
    if (entry.path().extension() != ".png") continue;
    QImage page(QString::fromStdString(entry.path().string()));
    ASSERT_FALSE(page.isNull());
    {
      QPainter painter(&page);
      const QRect inside = page.rect().adjusted(margin, margin, -margin, -margin);
      const QRegion blank = QRegion(page.rect()).subtracted(QRegion(inside));
      for (const QRect& part : blank) painter.fillRect(part, Qt::white);
    }
    ASSERT_TRUE(page.save(QString::fromStdString(entry.path().string())));
    const auto codes =
        shell("zbarimg --quiet --raw -Sdisable -Scode128.enable '" + entry.path().string() + "' 2>/dev/null").second;
    std::istringstream lines(codes);
    // Only the codes: the reader may say more on its output (a missing
    // message bus).
    for (std::string line; std::getline(lines, line);)
      if (!line.empty() && line.find_first_not_of("0123456789") == std::string::npos) scanned.push_back(line);
  }
  std::sort(scanned.begin(), scanned.end());
  std::vector<std::string> missing, extra;
  std::set_difference(expected.begin(), expected.end(), scanned.begin(), scanned.end(), std::back_inserter(missing));
  std::set_difference(scanned.begin(), scanned.end(), expected.begin(), expected.end(), std::back_inserter(extra));
  EXPECT_TRUE(missing.empty()) << missing.size() << " of " << expected.size() << " not scanned, the first "
                               << missing.front();
  EXPECT_TRUE(extra.empty()) << extra.size() << " scanned that no label has, the first " << extra.front();
}

// A sheet the printer's margins cut (labels from the sheet's very edge):
// unattended, the run fails and prints nothing; a site that accepts it
// gets the warning and the pages at their own positions.
TEST_F(SystemPrint, CutLabelsPrintUnattendedOnlyWhereTheSiteAcceptsThem) {
  ScratchDir scratch;
  // A laser printer's 12 pt (4.2 mm) hardware margins on A4.
  const auto queue = service_->add_queue("margins", ppd_with_margins(scratch.path(), 12));
  const auto reports = scratch.path() / "reports";
  fs::create_directory(reports);
  for (const auto& entry : fs::directory_iterator(VMQ_TEST_REPORTS_DIR))
    fs::copy_file(entry.path(), reports / entry.path().filename());
  {
    // Edge to edge: 3 x 8 labels of 70 x 37 mm, centred.
    std::string sheet = apps_test::read_file(reports / "VMQ350.2.json");
    const std::regex grid(
        R"re("rows": 6,\s*"width": 63.5,\s*"height": 46.6,\s*"margin_left": 7.25,\s*"margin_top": 8.7,\s*"gap_x": 2.5,)re");
    ASSERT_TRUE(std::regex_search(sheet, grid));
    sheet = std::regex_replace(sheet, grid, R"("rows": 8, "width": 70, "height": 37, "gap_x": 0,)");
    std::ofstream(reports / "VMQ350.2.json") << sheet;
  }
  const auto labels = with(kLabelVariant, {"--reports", reports.string()});
  const auto before = jobs_of(queue);
  const auto refused = report(with(labels, {"--print", queue}));
  EXPECT_EQ(refused.status, 1) << refused.err;
  EXPECT_NE(refused.err.find("etiquetas de cada folha não será impressa"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("Nada foi impresso"), std::string::npos) << refused.err;
  EXPECT_EQ(refused.out.find("sent to printer"), std::string::npos) << refused.out;
  EXPECT_EQ(jobs_of(queue), before) << "a job was sent";

  const auto pdf = scratch.path() / "labels.pdf";
  ASSERT_EQ(report(with(labels, {"--out", pdf.string()})).status, 0);
  const auto config = scratch.path() / "site.ini";
  std::ofstream(config) << "[labels]\nprint_cut_labels = yes\n";
  const auto printed = report(with(labels, {"--config", config.string(), "--print", queue}));
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_NE(printed.out.find("VMQ350 sent to printer " + queue), std::string::npos) << printed.out;
  // Said before the job: which labels the margins cut, nothing moved.
  EXPECT_NE(printed.err.find("etiquetas de cada folha não será impressa"), std::string::npos) << printed.err;
  EXPECT_NE(printed.err.find("4,2 mm (esquerda)"), std::string::npos) << printed.err;
  const auto file = printed_file_of(queue);
  ASSERT_FALSE(file.empty()) << "no cups-pdf file";

  // Every word of the PDF output that lies within the printable area is
  // printed where the PDF has it (a printer that moved the sheet by its
  // margins would put each 12 pt right and down); words in the margins
  // may be cut, as the run said.
  const auto expected = words_of(pdf);
  const auto actual = words_of(file);
  fs::remove(file);
  std::size_t compared = 0, unmatched = 0;
  for (const auto& word : expected) {
    if (word.left < 13 || word.top < 13 || word.right > 582 || word.bottom > 829) continue;
    ++compared;
    bool found = false;
    for (const auto& other : actual)
      found = found || ((std::abs(other.left - word.left) < 1.0 || std::abs(other.right - word.right) < 1.0) &&
                        std::abs(other.middle() - word.middle()) < 4.0);
    if (!found && ++unmatched <= 5) ADD_FAILURE() << "no printed word at " << word.left << ", " << word.top << " pt";
  }
  EXPECT_GT(compared, 20u);
  EXPECT_EQ(unmatched, 0u) << "of " << compared << " words";
}

// A paused queue (cupsdisable) takes the job and holds it: the run says
// so with the queue's reason; a job, which nobody watches, ends with
// status 4. A queue that prints says what it got.
TEST_F(SystemPrint, APausedQueueIsAWarningWithItsReasonAndFailsAJob) {
  const auto printing = service_->add_queue("printing");
  const auto paused = service_->add_queue("paused");
  ASSERT_TRUE(shell("cupsdisable -r 'Tampa aberta' " + paused).first);
  ScratchDir scratch;
  const auto job_for = [&](const std::string& queue) {
    const auto job = scratch.path() / (queue + ".ini");
    std::ofstream(job) << "[report]\nfrom = 18/12/2026\nto = 18/12/2026\ntime-from = 22:00\ntime-to = 06:00\n"
                          "print = "
                       << queue << "\n";
    return std::vector<std::string>{"report", "--job", job.string()};
  };
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string queue;
    int status;
    bool warned;
  } cases[] = {
      {"typed, a paused queue",
       {"report", "--from", "18/12/2026", "--to", "18/12/2026", "--print", paused},
       paused,
       0,
       true},
      {"a job, a paused queue", job_for(paused), paused, 4, true},
      {"a job, a queue that prints", job_for(printing), printing, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = apps_test::run_host(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(std::regex_search(
        run.out, std::regex("VMQ350 sent to printer " + c.queue + ": [1-9][0-9]* rows, [1-9][0-9]* pages?\n")))
        << run.out;
    const bool warned = run.err.find("A impressora '" + c.queue + "' está pausada: Tampa aberta.") != std::string::npos;
    EXPECT_EQ(warned, c.warned) << run.err;
  }
}

}  // namespace
