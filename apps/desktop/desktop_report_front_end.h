#pragma once
// The base report screen's outputs on the desktop: the system print dialog,
// a print-preview window, the designer window and a progress window with
// cancel for long runs.
#include <QElapsedTimer>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <memory>

#include "host/report/report_front_end.h"

class QProgressDialog;
class QWidget;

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

  // Closes the progress window of the run that ended (called after every
  // user action).
  void finish_progress();
  // A run shows its progress window after this long.
  void set_progress_delay(std::chrono::milliseconds delay) { delay_ = delay; }
  QProgressDialog* progress_dialog() const { return progress_.get(); }

 private:
  QWidget* dialog_parent() const;

  QPointer<QWidget> main_window_;
  std::unique_ptr<QProgressDialog> progress_;
  QElapsedTimer run_clock_;
  std::int64_t last_rows_{0};
  std::chrono::milliseconds delay_{500};
  int after_action_ticket_{0};
};

}  // namespace desktop
