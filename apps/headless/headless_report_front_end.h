#pragma once
// The report outputs of the headless host: print writes a PDF to the
// configured path whatever its extension (or prints to a named printer when
// one is configured and known), preview writes PNG pages into the
// configured folder, and the designer prepares its data, then offers a new
// variant under a title asked through the dialogs. Long runs show a
// progress line on standard error; an interrupt cancels them.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>

#include "apps/headless/printer_entry.h"
#include "host/report/report_designer.h"
#include "host/report/report_front_end.h"

namespace app {

class HeadlessReportFrontEnd final : public host::report::ReportFrontEnd {
 public:
  // `printer_library`: vmq35000_printer.so, loaded the first time a job
  // goes to a named printer. `before_output` runs before every output,
  // while nothing of it is done yet (apps/headless/gui_on_demand.h).
  HeadlessReportFrontEnd(std::ostream& progress_out, std::filesystem::path printer_library,
                         std::function<void()> before_output = {})
      : progress_out_(progress_out),
        printer_library_(std::move(printer_library)),
        before_output_(std::move(before_output)) {}

  void print(host::report::ReportJob& job) override;
  void preview(host::report::ReportJob& job) override;
  void design(host::report::ReportJob& job) override;
  bool progress(std::int64_t rows) override;
  bool page_progress(int page, int pages) override;
  bool show_cancel() override;

  // A cancelled run ends as the desktop ends it, told to the user and the
  // action over, for a host that goes on after it (apps/web); otherwise
  // the cancel goes on as the action's failure, for a command to end on.
  void tell_cancels() { tells_cancels_ = true; }

  // Told of every step of a run (rows read so far, the page about to be
  // painted and how many there are; 0 before the pages), for a host that
  // shows it elsewhere (apps/web).
  void on_progress(std::function<void(std::int64_t rows, int page, int pages)> hook) { on_progress_ = std::move(hook); }

  // Given the designer before it offers a new variant, for a host that
  // shows the designer's data (apps/web).
  void on_design(std::function<void(host::report::ReportDesigner& designer)> hook) { on_design_ = std::move(hook); }

  // Ends the progress line, if one was started; call after every action.
  void finish_progress();

  // The pages of the paged outputs laid out since reset_pages(): what a
  // batch run says it printed.
  int pages() const { return pages_; }
  void reset_pages() { pages_ = 0; }

 private:
  bool show_progress(const std::function<void()>& line);
  void prepare_output() const {
    if (before_output_) before_output_();
  }
  using Clock = std::chrono::steady_clock;
  std::ostream& progress_out_;
  std::filesystem::path printer_library_;
  PrintOnPrinterEntry* print_on_printer_{nullptr};
  std::function<void()> before_output_;
  std::function<void(std::int64_t rows, int page, int pages)> on_progress_;
  std::function<void(host::report::ReportDesigner& designer)> on_design_;
  Clock::time_point pass_started_{};
  Clock::time_point last_shown_{};
  Clock::time_point last_call_{};
  std::int64_t last_rows_{0};
  int pages_{0};
  bool line_open_{false};
  bool tells_cancels_{false};
};

}  // namespace app
