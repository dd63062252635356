/*
 * Provides printing tests with a running CUPS scheduler and queues of their own. The constructor
 * waits for the lock, checks the installed tools and starts cupsd where it must and may; an
 * obstacle is left as text in unavailable_, to be looked at before a queue is added, since prefix_
 * is set only once all checks have passed. Queues are remembered as they are added, for the
 * destructor to remove. The CUPS tools are run through shell(), and finished jobs are found by
 * polling the queue and the output folders.
 */
#include "print_service.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace print_test {
namespace {

namespace fs = std::filesystem;

const fs::path kCupsPdfBackend = "/usr/lib/cups/backend/cups-pdf";
const fs::path kCupsPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
const fs::path kCupsd = "/usr/sbin/cupsd";

bool service_runs() { return shell("lpstat -r").second.find("scheduler is running") != std::string::npos; }

// The length is compared first, or the subtraction would wrap round for a text shorter than its
// ending.
bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// A pipe that can not be opened counts as a failed command with no output.
std::pair<bool, std::string> shell(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {false, {}};
  char buffer[4096];
  while (const auto n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  return {::pclose(pipe) == 0, out};
}

PrintService::PrintService() {
  lock_ = ::open((fs::temp_directory_path() / "vmq-test-print-service.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC,
                 0666);
  // Blocks until the other holder is done. O_CLOEXEC above matters here: a cupsd started below
  // would otherwise inherit the descriptor and could keep the lock after this process closes it.
  if (lock_ >= 0) ::flock(lock_, LOCK_EX);
  if (!fs::exists(kCupsPdfBackend) || !fs::exists(kCupsPdfPpd) || !shell("command -v lpadmin").first) {
    unavailable_ = "cups and printer-driver-cups-pdf are not installed";
    return;
  }
  if (!service_runs()) {
    if (::geteuid() != 0 || !fs::exists(kCupsd)) {
      unavailable_ = "the print service does not run and can not be started here";
      return;
    }
    started_ = ::fork();
    // The child becomes cupsd, kept in the foreground by -f so that started_ is the very process
    // to signal later. If that fails, _exit() ends the child without running the test program's
    // own exit handlers.
    if (started_ == 0) {
      ::execl(kCupsd.c_str(), "cupsd", "-f", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Up to 100 tries with 100 ms between them, so 10 seconds and the time lpstat takes.
    for (int i = 0; i < 100 && !service_runs(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    if (!service_runs()) {
      // started_ stays set, so the destructor still ends the process that did not answer in time.
      unavailable_ = "the print service did not start";
      return;
    }
  }
  prefix_ = "vmq-test-" + std::to_string(::getpid()) + "-";
}

// The order matters: lpadmin needs the scheduler to remove the queues, and the lock goes last so
// that the next process does not meet a service that is shutting down.
PrintService::~PrintService() {
  for (const auto& queue : queues_) shell("lpadmin -x " + queue);
  if (started_ > 0) {
    ::kill(started_, SIGTERM);
    ::waitpid(started_, nullptr, 0);
  }
  if (lock_ >= 0) ::close(lock_);
}

std::string PrintService::add_queue(const std::string& name, const fs::path& ppd) {
  const std::string queue = prefix_ + name;
  const auto [ok, out] = shell("lpadmin -p " + queue + " -E -v cups-pdf:/ -P " + (ppd.empty() ? kCupsPdfPpd : ppd).string());
  // A failure is printed rather than thrown; the name is still recorded and returned.
  if (!ok) std::fprintf(stderr, "lpadmin: %s\n", out.c_str());
  queues_.push_back(queue);
  return queue;
}

fs::path PrintService::driver_ppd() { return kCupsPdfPpd; }

fs::path PrintService::printed_file(const std::string& job) {
  // The job number follows the last dash, as queue names have dashes too: "vmq-test-812-a4-17"
  // gives "job_17.pdf".
  const std::string suffix = "job_" + job.substr(job.rfind('-') + 1) + ".pdf";
  // cups-pdf writes into the job owner's home (as the passwd file has it)
  // or its spool folder.
  const passwd* owner = ::getpwuid(::getuid());
  const fs::path folders[] = {fs::path(owner != nullptr ? owner->pw_dir : "/root") / "PDF", "/var/spool/cups-pdf"};
  for (int i = 0; i < 300; ++i) {
    // The space after the name keeps job "q-1" from being taken for a waiting "q-17".
    const bool done = shell("lpstat -o").second.find(job + " ") == std::string::npos;
    for (const auto& folder : folders) {
      std::error_code error;
      // Folders are searched once the job has left the queue, so a file still being written is not
      // returned. A folder that is missing or unreadable sets the error code and is passed over
      // instead of throwing.
      for (auto it = fs::recursive_directory_iterator(folder, error); done && !error && it != fs::recursive_directory_iterator();
           it.increment(error)) {
        if (ends_with(it->path().filename().string(), suffix)) return it->path();
      }
    }
    // 300 rounds of 100 ms wait at least 30 seconds for a job before the empty path is returned.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return {};
}

}  // namespace print_test
