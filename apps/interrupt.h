#pragma once
// Ctrl+C and SIGTERM during a long report cancel it cleanly (nothing is
// half-written); at any other moment they end the process as usual.
namespace app {

// Installs the handlers; call once at start.
void install_interrupt_handlers();
// Whether an interrupt arrived while a report was running.
bool interrupted();

// While one lives, an interrupt cancels the running report instead of
// ending the process.
class ReportInProgress {
 public:
  ReportInProgress();
  ~ReportInProgress();
  ReportInProgress(const ReportInProgress&) = delete;
  ReportInProgress& operator=(const ReportInProgress&) = delete;
};

}  // namespace app
