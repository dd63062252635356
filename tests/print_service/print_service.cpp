/*
 * Runs a private CUPS scheduler for printing tests and finds the PDF files its queues produce. The
 * constructor writes a configuration into a temporary folder, points the environment at its
 * socket, forks cupsd and waits for an answer; a step that fails leaves its reason in
 * unavailable_. Queues and job queries go through shell(), whose commands inherit that
 * environment, so they reach this scheduler while the object lives. The destructor undoes the
 * steps in reverse: queues, process, environment, folder.
 */
#include "print_service.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace print_test {
namespace {

namespace fs = std::filesystem;

const fs::path kCupsPdfBackend = "/usr/lib/cups/backend/cups-pdf";
const fs::path kCupsPdfPpd = "/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd";
const fs::path kCupsd = "/usr/sbin/cupsd";

bool service_runs() { return shell("lpstat -r").second.find("scheduler is running") != std::string::npos; }

bool ends_with(const std::string& text, const std::string& end) {
  // The size test comes first, since the subtraction would wrap for a text shorter than the
  // ending.
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

// The redirection is appended to the command text, so in a list of commands it covers the last one
// only. When the pipe cannot be opened, the result is false with no text.
std::pair<bool, std::string> shell(const std::string& command) {
  std::string out;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return {false, {}};
  char buffer[4096];
  while (const auto n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  return {::pclose(pipe) == 0, out};
}

namespace {

void write_text(const fs::path& file, const std::string& text) {
  std::FILE* out = std::fopen(file.c_str(), "w");
  if (out == nullptr) return;
  std::fputs(text.c_str(), out);
  std::fclose(out);
}

}  // namespace

PrintService::PrintService() {
  if (!fs::exists(kCupsPdfBackend) || !fs::exists(kCupsPdfPpd) || !fs::exists(kCupsd) ||
      !shell("command -v lpadmin").first) {
    unavailable_ = "cups and printer-driver-cups-pdf are not installed";
    return;
  }
  // The backends run as root only under a root scheduler (cups-pdf needs
  // it to write the job owner's file).
  if (::geteuid() != 0) {
    unavailable_ = "a print service of the test's own needs root";
    return;
  }
  // mkdtemp replaces the six X in place, so it needs a writable string, which then holds the real
  // folder name.
  std::string pattern = (fs::temp_directory_path() / "vmq-test-cups-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    unavailable_ = "no folder for the print service";
    return;
  }
  // Set only once the folder exists, so the destructor removes nothing but a folder made here.
  folder_ = pattern;
  for (const char* sub : {"spool", "spool/tmp", "cache", "state", "log", "ppd", "ssl"})
    fs::create_directories(folder_ / sub);
  const auto socket = folder_ / "cups.sock";
  // The socket is the only address listened on, and /admin asks for no authentication, so lpadmin
  // can run without a password.
  write_text(folder_ / "cupsd.conf", "Listen " + socket.string() +
                                         "\nLogLevel warn\nWebInterface No\nDefaultAuthType None\nBrowsing No\n"
                                         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                         "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
                                         "<Policy default>\n  JobPrivateAccess all\n  JobPrivateValues none\n"
                                         "  SubscriptionPrivateAccess all\n  SubscriptionPrivateValues none\n"
                                         "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
  // Everything the scheduler writes is directed into the folder, while its programs and data still
  // come from the machine's installation.
  write_text(folder_ / "cups-files.conf",
             "ServerRoot " + folder_.string() + "\nRequestRoot " + (folder_ / "spool").string() + "\nTempDir " +
                 (folder_ / "spool/tmp").string() + "\nCacheDir " + (folder_ / "cache").string() + "\nStateDir " +
                 (folder_ / "state").string() + "\nErrorLog " + (folder_ / "log/error_log").string() + "\nAccessLog " +
                 (folder_ / "log/access_log").string() + "\nPageLog " + (folder_ / "log/page_log").string() +
                 "\nPrintcap " + (folder_ / "printcap").string() +
                 "\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\nSystemGroup root\n");
  // Job numbers of their own: cups-pdf names its files after them, in
  // folders that every service of the machine shares.
  write_text(folder_ / "cache" / "job.cache", "# Job cache file for CUPS v2.4\nNextJobId " +
                                                  std::to_string(static_cast<long>(::getpid()) * 100 + 1) + "\n");
  // This process's shell commands and every program it starts speak to
  // this service only.
  for (const auto& [name, value] :
       {std::pair<std::string, std::string>{"CUPS_SERVER", socket.string()}, {"CUPS_SERVERROOT", folder_.string()}}) {
    const char* old = std::getenv(name.c_str());
    // A lone NUL character marks a variable that was unset. No environment value can contain one,
    // so unset stays distinct from set but empty.
    saved_environment_.emplace_back(name, old == nullptr ? std::string(1, '\0') : std::string(old));
    ::setenv(name.c_str(), value.c_str(), 1);
  }
  // Forked after the environment is set and the files are written, as the child needs both.
  started_ = ::fork();
  // The -f option keeps cupsd in the foreground, so started_ is the scheduler's own process id for
  // the destructor to signal. If execl fails, _exit ends the child without running the test
  // program's exit handlers or flushing its copied buffers.
  if (started_ == 0) {
    const auto config = (folder_ / "cupsd.conf").string();
    const auto files = (folder_ / "cups-files.conf").string();
    ::execl(kCupsd.c_str(), "cupsd", "-f", "-c", config.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Ready when it answers on its socket (a start takes some tenths of a
  // second; the bound only keeps a broken start from hanging the test).
  for (int i = 0; i < 300 && !service_runs(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  if (!service_runs()) {
    unavailable_ = "the print service did not start (see " + (folder_ / "log/error_log").string() + ")";
    return;
  }
  prefix_ = "vmq-test-" + std::to_string(::getpid()) + "-";
}

PrintService::~PrintService() {
  // Queues go first, while cupsd still runs and CUPS_SERVER still names it; later, lpadmin would
  // address the machine's own service.
  for (const auto& queue : queues_) shell("lpadmin -x " + queue);
  // started_ is 0 when the constructor returned before the fork and -1 when the fork failed.
  // Passed to kill, those values would signal the whole process group or every process allowed.
  if (started_ > 0) {
    ::kill(started_, SIGTERM);
    ::waitpid(started_, nullptr, 0);
  }
  for (const auto& [name, value] : saved_environment_) {
    if (value == std::string(1, '\0'))
      ::unsetenv(name.c_str());
    else
      ::setenv(name.c_str(), value.c_str(), 1);
  }
  if (!folder_.empty()) {
    // cupsd has been waited for by now, so it no longer writes here. The error code keeps a failed
    // removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
}

std::string PrintService::add_queue(const std::string& name, const fs::path& ppd) {
  const std::string queue = prefix_ + name;
  // After -p, the -E option enables the queue and makes it accept jobs; placed before -p it would
  // ask for encryption instead.
  const auto [ok, out] =
      shell("lpadmin -p " + queue + " -E -v cups-pdf:/ -P " + (ppd.empty() ? kCupsPdfPpd : ppd).string());
  if (!ok) std::fprintf(stderr, "lpadmin: %s\n", out.c_str());
  // Recorded even when lpadmin failed, as the destructor ignores the outcome of each removal.
  queues_.push_back(queue);
  return queue;
}

fs::path PrintService::driver_ppd() { return kCupsPdfPpd; }

fs::path PrintService::printed_file(const std::string& job) {
  // The number follows the last dash, since queue names have dashes too: "vmq-test-1234-a4-123401"
  // gives "job_123401.pdf". Process 1234 starts at 123401 and the next process id at 123501, so up
  // to 100 jobs each stay apart.
  const std::string suffix = "job_" + job.substr(job.rfind('-') + 1) + ".pdf";
  // cups-pdf writes into the job owner's home (as the passwd file has it)
  // or its spool folder.
  const passwd* owner = ::getpwuid(::getuid());
  const fs::path folders[] = {fs::path(owner != nullptr ? owner->pw_dir : "/root") / "PDF", "/var/spool/cups-pdf"};
  // At most 300 rounds with pauses of 100 ms, about 30 seconds plus the time the lpstat calls
  // take.
  for (int i = 0; i < 300; ++i) {
    // lpstat -o lists jobs not yet finished. The added space keeps job "q-12" from matching
    // "q-123", and waiting for the job to leave the list avoids returning a half-written file.
    const bool done = shell("lpstat -o").second.find(job + " ") == std::string::npos;
    for (const auto& folder : folders) {
      std::error_code error;
      // A folder that is missing or unreadable sets the error code and is passed over for this
      // round, then tried again in the next.
      for (auto it = fs::recursive_directory_iterator(folder, error);
           done && !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
        if (ends_with(it->path().filename().string(), suffix)) return it->path();
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Reached when the job never left the list or no matching file appeared in time.
  return {};
}

}  // namespace print_test
