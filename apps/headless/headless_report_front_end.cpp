#include "apps/headless/headless_report_front_end.h"

#include <algorithm>

#include "apps/headless/printer_entry.h"
#include "apps/interrupt.h"
#include "apps/library_entry.h"
#include "apps/module_loader.h"
#include "host/report/engine/atomic_file.h"
#include "host/report/engine/report_engine.h"
#include "host/report/engine/report_error.h"
#include "host/report/report_designer.h"
#include "host/vcl/forms.h"

namespace app {

namespace {
// A run shorter than this shows no progress at all.
constexpr auto kQuietPeriod = std::chrono::milliseconds(1000);
constexpr auto kRefreshPeriod = std::chrono::milliseconds(250);
// Calls further apart than this belong to different runs.
constexpr auto kNewRunGap = std::chrono::milliseconds(2000);

// The printed pages as a PDF, whatever the target's name says: print is not
// save as, so the extension chooses nothing. Written whole or not at all.
void print_to_pdf(host::report::ReportJob& job, const std::filesystem::path& target) {
  host::report::AtomicFile file(target);  // an unwritable folder fails before the queries run
  host::report::RunContext context = job.context();
  const auto summary = host::report::write_pdf_report(job.definition(), context, file);
  // On record before it replaces an earlier print.
  job.record_before_commit(target.string());
  file.commit();
  if (const auto note = host::report::shortened_labels_note(summary.shortened_labels); !note.empty()) {
    vcl::Application().Front().show_message(note, vcl::MessageKind::Warning);
  }
}
}  // namespace

void HeadlessReportFrontEnd::print(host::report::ReportJob& job) {
  prepare_output();
  const auto& settings = host::report::CurrentReportSettings();
  if (!settings.printer.empty()) {
    if (print_on_printer_ == nullptr) {
      try {
        // dlsym hands out functions as void*; this one has the entry's type.
        print_on_printer_ = reinterpret_cast<PrintOnPrinterEntry*>(
            library_entry(printer_library_, kPrintOnPrinterEntry, "the printer output"));
      } catch (const ModuleError& error) {
        throw host::report::ReportError(error.what());
      }
    }
    print_on_printer_(job, settings.printer);
    return;
  }
  // No printer on a headless machine: the printed pages become a PDF.
  print_to_pdf(job, settings.print_pdf);
  job.add_output(settings.print_pdf.string());
}

void HeadlessReportFrontEnd::preview(host::report::ReportJob& job) {
  prepare_output();
  const auto& settings = host::report::CurrentReportSettings();
  host::report::RunContext context = job.context();
  const auto summary = host::report::render_png_pages(job.definition(), context, settings.preview_dir);
  for (const auto& file : summary.files) job.add_output(file.string());
}

// No editing window here: the designer prepares its data (so the screen's
// parameters are seen) and offers to save a new variant, whose title comes
// from the dialog queue; an unanswered prompt creates nothing.
void HeadlessReportFrontEnd::design(host::report::ReportJob& job) {
  prepare_output();
  job.run_queries();
  host::report::ReportDesigner designer(job);
  if (on_design_) on_design_(designer);
  if (const auto variant = designer.new_variant()) job.add_output(variant->string());
}

bool HeadlessReportFrontEnd::progress(std::int64_t rows) {
  last_rows_ = rows;
  if (on_progress_) on_progress_(rows, 0, 0);
  return show_progress([&] { progress_out_ << "\rvmq35000: " << rows << " rows read..."; });
}

bool HeadlessReportFrontEnd::page_progress(int page, int pages) {
  pages_ = std::max(pages_, pages);
  if (on_progress_) on_progress_(last_rows_, page, pages);
  return show_progress([&] {
    progress_out_ << "\rvmq35000: " << last_rows_ << " rows read, page " << page << " of " << pages << "...";
  });
}

bool HeadlessReportFrontEnd::show_progress(const std::function<void()>& line) {
  // Ctrl+C or SIGTERM during a run: stop it cleanly, nothing is written.
  if (app::interrupted()) return false;
  const auto now = Clock::now();
  if (last_call_ == Clock::time_point{} || now - last_call_ > kNewRunGap) pass_started_ = now;
  last_call_ = now;
  if (now - pass_started_ < kQuietPeriod || now - last_shown_ < kRefreshPeriod) return true;
  last_shown_ = now;
  line();
  progress_out_ << std::flush;
  line_open_ = true;
  return true;
}

bool HeadlessReportFrontEnd::show_cancel() {
  if (!tells_cancels_) return false;
  finish_progress();
  vcl::Application().Front().show_message("Geração do relatório cancelada.", vcl::MessageKind::Information);
  return true;
}

void HeadlessReportFrontEnd::finish_progress() {
  if (line_open_)
    progress_out_ << "\rvmq35000: " << last_rows_ << " rows read.                         \n" << std::flush;
  line_open_ = false;
  last_call_ = {};
}

}  // namespace app
