// Printing on a system queue tells the truth: a queue that refuses jobs, a
// print service that does not run and an unknown queue fail the run with
// their reason (status 1), and a label sheet prints at its own positions
// on a printer with hardware margins, saying beforehand what the printer
// will cut. The queues print to PDF files (cups-pdf) on the machine's
// print service (tests/print_service); without one, the cases that need
// it are skipped.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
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

const std::vector<std::string> kOneNight{"report", "--from", "18/12/2026", "--to", "18/12/2026", "--time-from",
                                         "22:00", "--time-to", "06:00"};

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
  static const std::regex word(R"re(<word xMin="(-?[0-9.]+)" yMin="(-?[0-9.]+)" xMax="(-?[0-9.]+)" yMax="(-?[0-9.]+)">)re");
  std::vector<Word> words;
  for (std::sregex_iterator it(out.begin(), out.end(), word), end; it != end; ++it)
    words.push_back({std::stod((*it)[1].str()), std::stod((*it)[3].str()), std::stod((*it)[2].str()),
                     std::stod((*it)[4].str())});
  return words;
}

TEST_F(SystemPrint, LabelsPrintAtTheirOwnPositionsOnAPrinterWithMargins) {
  ScratchDir scratch;
  // A laser printer's 12 pt (4.2 mm) hardware margins on A4.
  const auto ppd = scratch.path() / "margins.ppd";
  {
    std::ifstream in(PrintService::driver_ppd());
    std::stringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    const std::string full = "*ImageableArea A4/A4: \"0 0 595 842\"";
    ASSERT_NE(content.find(full), std::string::npos);
    content.replace(content.find(full), full.size(), "*ImageableArea A4/A4: \"12 12 583 830\"");
    std::ofstream(ppd) << content;
  }
  const auto queue = service_->add_queue("margins", ppd);
  const std::vector<std::string> labels{"--variant", "Etiquetas de administração"};

  auto pdf_args = labels;
  pdf_args.insert(pdf_args.end(), {"--out", (scratch.path() / "labels.pdf").string()});
  const auto saved = report(pdf_args);
  ASSERT_EQ(saved.status, 0) << saved.err;

  auto print_args = labels;
  print_args.insert(print_args.end(), {"--print", queue});
  const auto printed = report(print_args);
  ASSERT_EQ(printed.status, 0) << printed.err;
  EXPECT_NE(printed.out.find("VMQ350 sent to printer " + queue), std::string::npos) << printed.out;
  // Said before the job: which labels the margins cut, nothing moved.
  EXPECT_NE(printed.err.find("etiquetas de cada folha não será impressa"), std::string::npos) << printed.err;
  EXPECT_NE(printed.err.find("4,2 mm (esquerda)"), std::string::npos) << printed.err;

  const auto jobs = jobs_of(queue);
  std::smatch id;
  ASSERT_TRUE(std::regex_search(jobs, id, std::regex(queue + "-[0-9]+"))) << jobs;
  const auto file = PrintService::printed_file(id.str());
  ASSERT_FALSE(file.empty()) << "no cups-pdf file for " << id.str();

  // Every word of the PDF output that lies within the printable area is
  // printed where the PDF has it (a printer that moved the sheet by its
  // margins would put each 12 pt right and down); words in the margins
  // may be cut, as the run said.
  const auto expected = words_of(scratch.path() / "labels.pdf");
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
                          "print = " << queue << "\n";
    return std::vector<std::string>{"report", "--job", job.string()};
  };
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string queue;
    int status;
    bool warned;
  } cases[] = {
      {"typed, a paused queue", {"report", "--from", "18/12/2026", "--to", "18/12/2026", "--print", paused}, paused,
       0, true},
      {"a job, a paused queue", job_for(paused), paused, 4, true},
      {"a job, a queue that prints", job_for(printing), printing, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = apps_test::run_host(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("VMQ350 sent to printer " + c.queue + ": [1-9][0-9]* rows, [1-9][0-9]* pages?\n")))
        << run.out;
    const bool warned = run.err.find("A impressora '" + c.queue + "' está pausada: Tampa aberta.") != std::string::npos;
    EXPECT_EQ(warned, c.warned) << run.err;
  }
}

}  // namespace
