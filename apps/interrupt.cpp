#include "apps/interrupt.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <mutex>
#include <thread>
#include <vector>

#include "host/db/data_module.h"

namespace app {

namespace {

std::atomic<bool> g_in_report{false};
std::atomic<bool> g_interrupted{false};
std::atomic<bool> g_through_progress{false};
int g_wake[2] = {-1, -1};  // the handler writes the signal number, the watcher reads it

// A cancel the server does not answer (a stopped server) gets this long
// before the connection is cut under the query.
constexpr std::chrono::milliseconds kCutAfter{1200};

std::mutex& folders_mutex() {
  static std::mutex mutex;
  return mutex;
}
std::vector<std::filesystem::path>& folders() {
  static std::vector<std::filesystem::path> list;
  return list;
}

extern "C" void on_interrupt(int signal_number) {
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(signal_number);
  [[maybe_unused]] const auto written = ::write(g_wake[1], &byte, 1);
  errno = saved;
}

// Waits up to `time` for the report to end; true when it did.
bool report_ends_within(std::chrono::milliseconds time) {
  const auto deadline = std::chrono::steady_clock::now() + time;
  while (g_in_report.load() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return !g_in_report.load();
}

[[noreturn]] void end_process(int signal_number) {
  {
    const std::lock_guard lock(folders_mutex());
    for (const auto& folder : folders()) {
      std::error_code ignored;
      std::filesystem::remove_all(folder, ignored);
    }
  }
  std::signal(signal_number, SIG_DFL);
  ::kill(::getpid(), signal_number);
  // A blocked or ignored default: end anyway, as the signal would.
  std::_Exit(128 + signal_number);
}

void watch() {
  for (;;) {
    unsigned char byte = 0;
    const auto got = ::read(g_wake[0], &byte, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got != 1) return;
    if (g_through_progress.load()) {
      // Stopping the engine from here would fail the run's query before
      // the run knows it was cancelled.
      g_interrupted = true;
      continue;
    }
    if (!g_in_report.load()) end_process(byte);
    g_interrupted = true;  // the report's next progress call cancels it too
    host::db::dtmDBGeral().CancelRunning();
    if (!report_ends_within(kCutAfter)) host::db::dtmDBGeral().CutRunning();
  }
}

}  // namespace

void install_interrupt_handlers() {
  if (g_wake[0] < 0) {
    if (::pipe2(g_wake, O_CLOEXEC) != 0) return;  // interrupts then keep their default
    std::thread(watch).detach();                  // lives as long as the process
  }
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool interrupted() { return g_interrupted.load(); }
void clear_interrupted() { g_interrupted = false; }
void cancel_runs_through_progress() { g_through_progress = true; }

ReportInProgress::ReportInProgress() { g_in_report = true; }
ReportInProgress::~ReportInProgress() { g_in_report = false; }

void remove_at_interrupt(const std::filesystem::path& folder) {
  const std::lock_guard lock(folders_mutex());
  folders().push_back(folder);
}

void forget_at_interrupt(const std::filesystem::path& folder) {
  const std::lock_guard lock(folders_mutex());
  std::erase(folders(), folder);
}

}  // namespace app
