#pragma once
// Ctrl+C and SIGTERM. During a report they cancel it: the running query is
// stopped through its engine's own cancel call, nothing is half-written,
// and the command ends with status 130. At any other moment they end the
// process as usual, after removing what it made in temporary folders.
//
// The signal handler only wakes a watcher thread; everything else (the
// engine's cancel call, removing files) happens there, outside the handler.
#include <filesystem>

namespace app {

// Installs the handlers and starts the watcher; call at start. Calling it
// again puts the handlers back where a library took them over.
void install_interrupt_handlers();
// Whether an interrupt arrived while a report was running.
bool interrupted();
// Forgets it: a process that goes on after a cancelled run (the web host's
// session worker) starts its next run uncancelled.
void clear_interrupted();
// For a process that goes on after a cancelled run (the web host's session
// worker): from now on an interrupt only marks the run cancelled and never
// ends the process. The run stops itself at its next progress call, as the
// desktop's Cancelar does, and the engine's cancel it then makes is known
// for the user's: the run ends as cancelled, not as a failed query.
void cancel_runs_through_progress();

// While one lives, an interrupt cancels the running report instead of
// ending the process.
class ReportInProgress {
 public:
  ReportInProgress();
  ~ReportInProgress();
  ReportInProgress(const ReportInProgress&) = delete;
  ReportInProgress& operator=(const ReportInProgress&) = delete;
};

// A folder removed when an interrupt ends the process, until forgotten.
void remove_at_interrupt(const std::filesystem::path& folder);
void forget_at_interrupt(const std::filesystem::path& folder);

}  // namespace app
