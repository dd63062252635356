#include "apps/desktop/desktop_report_front_end.h"

#include <QApplication>
#include <QLocale>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QProgressDialog>

#include <filesystem>

#include "apps/desktop/off_thread_connection.h"
#include "apps/desktop/qt_text.h"
#include "apps/desktop/report_designer_window.h"
#include "apps/desktop/report_preview_window.h"
#include "apps/desktop/status_line.h"
#include "apps/desktop/user_actions.h"
#include "host/report/engine/atomic_file.h"
#include "host/report/engine/report_engine.h"
#include "host/report/pages/paged_document.h"
#include "host/report/pages/paged_outputs.h"
#include "host/report/printing/system_printer.h"
#include "host/vcl/forms.h"

namespace desktop {

DesktopReportFrontEnd::DesktopReportFrontEnd(QWidget* main_window) : main_window_(main_window) {
  after_action_ticket_ = add_after_action([this] { finish_progress(); });
  set_database_wait({[this] { return database_busy(); }, [this] { database_done(); }});
}

DesktopReportFrontEnd::~DesktopReportFrontEnd() {
  set_database_wait({});
  remove_after_action(after_action_ticket_);
}

QWidget* DesktopReportFrontEnd::dialog_parent() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  return main_window_.data();
}

namespace {

// A title may hold "/" ("Mapa de Enteral/Parenteral"): as a document name
// it would make Qt propose a file inside a folder of that name.
QString file_safe(const std::string& title) {
  QString name = qt_text(title);
  for (const QChar separator : {QChar('/'), QChar('\\')}) name.replace(separator, QChar('-'));
  return name;
}

}  // namespace

bool DesktopReportFrontEnd::ask_printer(QPrinter& printer, const host::report::ReportDefinition& definition) {
  const auto& settings = host::report::CurrentReportSettings();
  if (!settings.printer.empty()) printer.setPrinterName(qt_text(settings.printer));
  printer.setDocName(file_safe(definition.title));
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    // No system printer: the dialog proposes the configured PDF.
    std::filesystem::path target =
        settings.print_pdf.empty() ? std::filesystem::path(definition.code + ".pdf") : settings.print_pdf;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(qt_text(std::filesystem::absolute(target).string()));
  }
  QPrintDialog dialog(&printer, dialog_parent());
  dialog.setObjectName(QStringLiteral("printDialog"));
  return dialog.exec() == QDialog::Accepted;
}

std::string DesktopReportFrontEnd::print_document(QPrinter& printer, host::report::PagedDocument& document) {
  const ProgressScope progress(*this);
  if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) {
    // The job is named as the pages are titled, not by the title's template.
    printer.setDocName(file_safe(document.title()));
    // A refused or lost job fails here with the queue's reason (shown as
    // an error, never as sent).
    host::report::printing::print_on_system_printer(document, printer, [](const std::string& warning) {
      vcl::Application().Front().show_message(warning, vcl::MessageKind::Warning);
    });
    return "printer:" + model_text(printer.printerName());
  }
  // Print to a file: our own writer, which sees every write error, into a
  // temporary file renamed only when complete, so a full disk, a cancel or
  // a query error leaves neither a half-written file nor a stray one.
  const std::filesystem::path target = model_text(printer.outputFileName());
  host::report::save_pdf(document, target);
  return target.string();
}

void DesktopReportFrontEnd::print(host::report::ReportJob& job) {
  QPrinter printer(QPrinter::HighResolution);
  if (!ask_printer(printer, job.definition())) return;
  host::report::RunContext context = job.context();
  std::unique_ptr<host::report::PagedDocument> document;
  {
    const ProgressScope progress(*this);
    document = std::make_unique<host::report::PagedDocument>(job.definition(), context);
  }
  // Labels are one a row: with no row there is nothing to print, and a
  // blank sheet through the printer is no report sent.
  if (job.definition().labels && document->rows() == 0) {
    vcl::Application().Front().show_message("Nenhuma etiqueta a imprimir: nenhum registro atende aos filtros.",
                                            vcl::MessageKind::Information);
    return;
  }
  job.add_output(print_document(printer, *document));
}

void DesktopReportFrontEnd::preview(host::report::ReportJob& job) {
  host::report::RunContext context = job.context();
  std::unique_ptr<host::report::PagedDocument> document;
  {
    // The progress window goes as soon as the rows are read, before the
    // preview opens.
    const ProgressScope progress(*this);
    document = std::make_unique<host::report::PagedDocument>(job.definition(), context);
  }
  ReportPreviewWindow::Outputs outputs;
  // The preview's outputs are told at once: the run they belong to is
  // still open while the preview is.
  outputs.print = [&](host::report::PagedDocument& pages) {
    QPrinter printer(QPrinter::HighResolution);
    if (!ask_printer(printer, job.definition())) return;
    const std::string output = print_document(printer, pages);
    job.add_output(output);
    show_status(main_window_, output_status(false, {output}));
  };
  outputs.save_pdf = [&](host::report::PagedDocument& pages) {
    const auto target = vcl::Application().Front().save_file_name("Salvar relatório como", {{"PDF (*.pdf)", "pdf"}},
                                                                  job.definition().code + ".pdf");
    if (!target) return;
    const ProgressScope progress(*this);
    host::report::save_pdf(pages, *target);
    job.add_output(*target);
    show_status(main_window_, output_status(true, {*target}));
  };
  job.add_output("preview");
  ReportPreviewWindow window(*document, std::move(outputs), dialog_parent());
  window.exec();
}

bool DesktopReportFrontEnd::show_cancel() {
  finish_progress();
  vcl::Application().Front().show_message("Geração do relatório cancelada.", vcl::MessageKind::Information);
  return true;
}

void DesktopReportFrontEnd::design(host::report::ReportJob& job) {
  ReportDesignerWindow designer(job, *this, dialog_parent());
  designer.exec();
}

bool DesktopReportFrontEnd::database_busy() {
  if (!run_clock_.isValid()) database_wait_shows_ = true;
  return show_progress(QStringLiteral("Aguarde"), QStringLiteral("Consultando o banco de dados…"));
}

void DesktopReportFrontEnd::database_done() {
  if (!database_wait_shows_) return;
  database_wait_shows_ = false;
  finish_progress();
}

bool DesktopReportFrontEnd::progress(std::int64_t rows) {
  return show_progress(QStringLiteral("Relatório"),
                       QStringLiteral("Lendo… %1 linhas lidas").arg(QLocale().toString(static_cast<qlonglong>(rows))));
}

bool DesktopReportFrontEnd::page_progress(int page, int pages) {
  const QLocale locale;
  return show_progress(QStringLiteral("Relatório"), QStringLiteral("Paginando página %1…").arg(locale.toString(page)) +
                                                        QStringLiteral(" (de %1)").arg(locale.toString(pages)));
}

bool DesktopReportFrontEnd::show_progress(const QString& title, const QString& text) {
  if (!run_clock_.isValid()) run_clock_.start();
  if (!progress_ && run_clock_.elapsed() < delay_.count()) return true;
  if (!progress_) {
    progress_ = std::make_unique<QProgressDialog>(dialog_parent());
    progress_->setObjectName(QStringLiteral("reportProgress"));
    progress_->setWindowTitle(title);
    if (auto* bar = progress_->findChild<QProgressBar*>()) bar->setAccessibleName(QStringLiteral("Progresso"));
    progress_->setCancelButtonText(QStringLiteral("Cancelar"));
    progress_->setRange(0, 0);  // the total is not known ahead
    progress_->setMinimumDuration(0);
    // Modal: while the run processes events nothing else of the screen
    // may start.
    progress_->setWindowModality(Qt::ApplicationModal);
    progress_->setAutoReset(false);
    progress_->setAutoClose(false);
    // Esc closes a dialog without its cancel button when the shortcut does
    // not reach it; closed is cancelled all the same.
    QObject::connect(progress_.get(), &QDialog::rejected, progress_.get(), &QProgressDialog::cancel);
    progress_->show();
  }
  progress_->setLabelText(text);
  QApplication::processEvents();
  // What ran meanwhile may have ended the run's window already.
  return progress_ == nullptr || !progress_->wasCanceled();
}

void DesktopReportFrontEnd::finish_progress() {
  run_clock_.invalidate();
  database_wait_shows_ = false;
  if (progress_) {
    progress_->hide();
    progress_.reset();
  }
}

}  // namespace desktop
