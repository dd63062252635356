#include "apps/desktop/desktop_report_front_end.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QTimer>

#include <exception>
#include <filesystem>
#include <system_error>

#include "apps/desktop/qt_text.h"
#include "apps/desktop/report_designer_window.h"
#include "apps/desktop/user_actions.h"
#include "host/report/engine/atomic_file.h"
#include "host/report/engine/paged_document.h"
#include "host/report/engine/report_engine.h"

namespace desktop {

DesktopReportFrontEnd::DesktopReportFrontEnd(QWidget* main_window) : main_window_(main_window) {
  after_action_ticket_ = add_after_action([this] { finish_progress(); });
}

DesktopReportFrontEnd::~DesktopReportFrontEnd() { remove_after_action(after_action_ticket_); }

QWidget* DesktopReportFrontEnd::dialog_parent() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  return main_window_.data();
}

void DesktopReportFrontEnd::print(host::report::ReportJob& job) {
  QPrinter printer(QPrinter::HighResolution);
  const auto& settings = host::report::CurrentReportSettings();
  if (!settings.printer.empty()) printer.setPrinterName(qt_text(settings.printer));
  printer.setDocName(qt_text(job.definition().title));
  QPrintDialog dialog(&printer, dialog_parent());
  dialog.setObjectName(QStringLiteral("printDialog"));
  if (dialog.exec() != QDialog::Accepted) return;
  host::report::RunContext context = job.context();
  if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) {
    host::report::paint_report(job.definition(), context, printer);
    job.add_output("printer:" + model_text(printer.printerName()));
    return;
  }
  // Print to a file: the pages go to a temporary file next to the chosen
  // one through our own writer, which sees every write error, renamed only
  // when the run completed, so a full disk, a cancel or a query error leaves
  // neither a half-written file nor a stray temporary one.
  const std::filesystem::path target = model_text(printer.outputFileName());
  host::report::AtomicFile file(target);
  host::report::PagedDocument document(job.definition(), context);
  host::report::write_pdf(document, file);
  file.commit();
  job.add_output(target.string());
}

void DesktopReportFrontEnd::preview(host::report::ReportJob& job) {
  QPrintPreviewDialog dialog(dialog_parent());
  dialog.setObjectName(QStringLiteral("printPreviewDialog"));
  dialog.setWindowTitle(qt_text(job.definition().title));
  // The preview paints whenever it needs pages (also again after a page
  // setup change); an error must not cross Qt's signal, so it is kept, the
  // window closed and the error raised again once the window is gone.
  std::exception_ptr failure;
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* printer) {
    if (failure) return;
    try {
      host::report::RunContext context = job.context();
      host::report::paint_report(job.definition(), context, *printer);
    } catch (...) {
      failure = std::current_exception();
      QTimer::singleShot(0, &dialog, &QDialog::reject);
    }
  });
  dialog.exec();
  finish_progress();
  if (failure) std::rethrow_exception(failure);
  job.add_output("preview");
}

void DesktopReportFrontEnd::design(host::report::ReportJob& job) {
  ReportDesignerWindow designer(job, *this, dialog_parent());
  designer.exec();
}

bool DesktopReportFrontEnd::progress(std::int64_t rows) {
  // A pass that reads fewer rows than the last one is a new pass (paged
  // outputs read twice).
  if (!run_clock_.isValid() || rows < last_rows_) {
    run_clock_.start();
    if (progress_) progress_->reset();
  }
  last_rows_ = rows;
  if (!progress_ && run_clock_.elapsed() < delay_.count()) return true;
  if (!progress_) {
    progress_ = std::make_unique<QProgressDialog>(dialog_parent());
    progress_->setObjectName(QStringLiteral("reportProgress"));
    progress_->setWindowTitle(QStringLiteral("Relatório"));
    progress_->setCancelButtonText(QStringLiteral("Cancelar"));
    progress_->setRange(0, 0);  // the total is not known ahead
    progress_->setMinimumDuration(0);
    // Modal: while the run processes events nothing else of the screen
    // may start.
    progress_->setWindowModality(Qt::ApplicationModal);
    progress_->setAutoReset(false);
    progress_->setAutoClose(false);
    progress_->show();
  }
  progress_->setLabelText(QStringLiteral("%1 linhas lidas...").arg(rows));
  QApplication::processEvents();
  // What ran meanwhile may have ended the run's window already.
  return progress_ == nullptr || !progress_->wasCanceled();
}

void DesktopReportFrontEnd::finish_progress() {
  run_clock_.invalidate();
  last_rows_ = 0;
  if (progress_) {
    progress_->hide();
    progress_.reset();
  }
}

}  // namespace desktop
