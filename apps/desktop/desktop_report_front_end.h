#pragma once
// The base report screen's outputs on the desktop: the system print dialog,
// our preview window over the run's pages, the designer window and a
// progress window with cancel for long runs, which closes whenever its run
// ends and says which pass it is in.
#include <QElapsedTimer>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "host/report/report_front_end.h"

class QPrinter;
class QProgressDialog;
class QString;
class QWidget;

namespace host::report {
class PagedDocument;
}

namespace desktop {

class DesktopReportFrontEnd final : public host::report::ReportFrontEnd {
 public:
  explicit DesktopReportFrontEnd(QWidget* main_window = nullptr);
  ~DesktopReportFrontEnd() override;
  DesktopReportFrontEnd(const DesktopReportFrontEnd&) = delete;
  DesktopReportFrontEnd& operator=(const DesktopReportFrontEnd&) = delete;

  void print(host::report::ReportJob& job) override;
  void preview(host::report::ReportJob& job) override;
  void design(host::report::ReportJob& job) override;
  bool progress(std::int64_t rows) override;
  bool page_progress(int page, int pages) override;
  bool show_cancel() override;

  // Closes the progress window of the run that ended (called after every
  // user action).
  void finish_progress();
  // A run shows its progress window after this long.
  void set_progress_delay(std::chrono::milliseconds delay) { delay_ = delay; }
  QProgressDialog* progress_dialog() const { return progress_.get(); }

 private:
  // Closes the progress window when the work it watched ends, however.
  struct ProgressScope {
    DesktopReportFrontEnd& front;
    explicit ProgressScope(DesktopReportFrontEnd& f) : front(f) {}
    ~ProgressScope() { front.finish_progress(); }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;
  };
  QWidget* dialog_parent() const;
  bool ask_printer(QPrinter& printer, const host::report::ReportDefinition& definition);
  std::string print_document(QPrinter& printer, host::report::PagedDocument& document);
  bool show_progress(const QString& title, const QString& text);
  // A statement outside any report run waiting on the database.
  bool database_busy();
  void database_done();

  QPointer<QWidget> main_window_;
  std::unique_ptr<QProgressDialog> progress_;
  QElapsedTimer run_clock_;
  std::chrono::milliseconds delay_{500};
  int after_action_ticket_{0};
  bool database_wait_shows_{false};  // the progress window is a database wait's
};

}  // namespace desktop
