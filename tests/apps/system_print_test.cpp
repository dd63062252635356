// Printing on a system queue tells the truth: a queue that refuses jobs, a
// print service that does not run and an unknown queue fail the run with
// their reason (status 1), and a label sheet prints at its own positions
// on a printer with hardware margins, saying beforehand what the printer
// will cut. The queues print to PDF files (cups-pdf) on the machine's
// print service, started here (and stopped after) when it is not running;
// without one that can run, the cases that need it are skipped.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "run_host.h"

namespace {

namespace fs = std::filesystem;
using apps_test::HostRun;
using apps_test::RunExtras;
using apps_test::ScratchDir;

// Standard output of a shell command, and whether it exited 0.
std::pair<bool, std::string> shell(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {false, {}};
  char buffer[4096];
  while (const auto n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  return {::pclose(pipe) == 0, out};
}

bool service_runs() { return shell("lpstat -r").second.find("scheduler is running") != std::string::npos; }

const fs::path kCupsPdfBackend = "/usr/lib/cups/backend/cups-pdf";
const fs::path kCupsPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";

class SystemPrint : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // One test process at a time owns the service it may start and stop.
    lock_ = ::open((fs::temp_directory_path() / "vmq-test-print-service.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC,
                   0666);
    if (lock_ >= 0) ::flock(lock_, LOCK_EX);
    if (!fs::exists(kCupsPdfBackend) || !fs::exists(kCupsPdfPpd) || shell("command -v lpadmin").first == false) {
      skip_reason_ = "cups and printer-driver-cups-pdf are not installed";
      return;
    }
    if (!service_runs()) {
      if (::geteuid() != 0 || !fs::exists("/usr/sbin/cupsd")) {
        skip_reason_ = "the print service does not run and can not be started here";
        return;
      }
      started_ = ::fork();
      if (started_ == 0) {
        ::execl("/usr/sbin/cupsd", "cupsd", "-f", static_cast<char*>(nullptr));
        ::_exit(127);
      }
      for (int i = 0; i < 100 && !service_runs(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (!service_runs()) {
        skip_reason_ = "the print service did not start";
        return;
      }
    }
    prefix_ = "vmq-test-" + std::to_string(::getpid()) + "-";
  }

  static void TearDownTestSuite() {
    for (const auto& queue : queues_) shell("lpadmin -x " + queue);
    queues_.clear();
    if (started_ > 0) {
      ::kill(started_, SIGTERM);
      ::waitpid(started_, nullptr, 0);
      started_ = 0;
    }
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
  }

  void SetUp() override {
    if (!skip_reason_.empty()) GTEST_SKIP() << skip_reason_;
  }

  // A cups-pdf queue, with `ppd` (the driver's own when empty).
  static std::string add_queue(const std::string& name, const fs::path& ppd = kCupsPdfPpd) {
    const std::string queue = prefix_ + name;
    const auto [ok, out] = shell("lpadmin -p " + queue + " -E -v cups-pdf:/ -P " + ppd.string());
    EXPECT_TRUE(ok) << out;
    queues_.push_back(queue);
    return queue;
  }

  static inline std::string skip_reason_;
  static inline pid_t started_{0};
  static inline int lock_{-1};
  static inline std::string prefix_;
  static inline std::vector<std::string> queues_;
};

const std::vector<std::string> kOneNight{"report", "--from", "18/12/2026", "--to", "18/12/2026", "--time-from",
                                         "22:00", "--time-to", "06:00"};

HostRun report(std::vector<std::string> extra, const std::vector<std::string>& environment = {}) {
  std::vector<std::string> args = kOneNight;
  args.insert(args.end(), extra.begin(), extra.end());
  return apps_test::run_host_with(args, RunExtras{environment, false, {}, {}});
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
  const auto refusing = add_queue("refusing");
  ASSERT_TRUE(shell("cupsreject -r 'Bandeja sem etiquetas' " + refusing).first);
  const struct {
    std::string queue;
    std::string message;
  } cases[] = {
      {refusing, "A impressora '" + refusing + "' não está aceitando trabalhos: Bandeja sem etiquetas."},
      {prefix_ + "unknown", "A impressora '" + prefix_ + "unknown' não foi encontrada."},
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

// The file cups-pdf wrote for a job, once the job is done.
fs::path printed_file(const std::string& job) {
  const std::string suffix = "job_" + job.substr(job.rfind('-') + 1) + ".pdf";
  for (int i = 0; i < 300; ++i) {
    // cups-pdf writes into the job owner's home (as the passwd file has
    // it) or its spool folder.
    const passwd* owner = ::getpwuid(::getuid());
    for (const fs::path& folder : {fs::path(owner != nullptr ? owner->pw_dir : "/root") / "PDF",
                                   fs::path("/var/spool/cups-pdf")}) {
      std::error_code error;
      for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
           it.increment(error)) {
        const auto name = it->path().filename().string();
        if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0 &&
            shell("lpstat -o | grep -c '^" + job + " '").second.starts_with("0"))
          return it->path();
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

TEST_F(SystemPrint, LabelsPrintAtTheirOwnPositionsOnAPrinterWithMargins) {
  ScratchDir scratch;
  // A laser printer's 12 pt (4.2 mm) hardware margins on A4.
  const auto ppd = scratch.path() / "margins.ppd";
  {
    std::ifstream in(kCupsPdfPpd);
    std::stringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    const std::string full = "*ImageableArea A4/A4: \"0 0 595 842\"";
    ASSERT_NE(content.find(full), std::string::npos);
    content.replace(content.find(full), full.size(), "*ImageableArea A4/A4: \"12 12 583 830\"");
    std::ofstream(ppd) << content;
  }
  const auto queue = add_queue("margins", ppd);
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
  const auto file = printed_file(id.str());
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

}  // namespace
