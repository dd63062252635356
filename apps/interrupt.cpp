#include "apps/interrupt.h"

#include <csignal>

namespace app {

namespace {

volatile std::sig_atomic_t g_in_report = 0;
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void on_interrupt(int signal_number) {
  if (g_in_report != 0) {
    g_interrupted = 1;  // the report's next progress call cancels it
    return;
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

}  // namespace

void install_interrupt_handlers() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool interrupted() { return g_interrupted != 0; }

ReportInProgress::ReportInProgress() { g_in_report = 1; }
ReportInProgress::~ReportInProgress() { g_in_report = 0; }

}  // namespace app
