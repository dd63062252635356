// The entry of vmq35000_printer.so (apps/headless/printer_entry.h).
#include <QPrinter>
#include <QPrinterInfo>
#include <QString>

#include "apps/headless/printer_entry.h"
#include "host/report/engine/report_engine.h"
#include "host/report/engine/report_error.h"
#include "host/report/pages/paged_document.h"
#include "host/report/printing/system_printer.h"
#include "host/report/report_front_end.h"
#include "host/vcl/forms.h"

extern "C" __attribute__((visibility("default"))) void vmq35000_print_on_printer(host::report::ReportJob& job,
                                                                                 const std::string& printer_name) {
  // Before the queries: a stopped print service or a queue that refuses
  // jobs is told as such, not as an unknown printer after the run.
  host::report::printing::check_printer_ready(printer_name);
  const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(printer_name));
  if (info.isNull()) throw host::report::ReportError("A impressora '" + printer_name + "' não foi encontrada.");
  QPrinter printer(info, QPrinter::HighResolution);
  host::report::RunContext context = job.context();
  host::report::PagedDocument document(job.definition(), context);
  // The job is named as the pages are titled, not by the title's template.
  printer.setDocName(QString::fromStdString(document.title()));
  // No one watches a headless run: labels the margins would cut are not
  // printed unless the site accepts them.
  host::report::printing::print_on_system_printer(
      document, printer,
      [](const std::string& warning) { vcl::Application().Front().show_message(warning, vcl::MessageKind::Warning); },
      !host::report::CurrentReportSettings().print_cut_labels);
  job.add_output("printer:" + printer_name);
  if (const auto note = host::report::shortened_labels_note(document.shortened_labels()); !note.empty()) {
    vcl::Application().Front().show_message(note, vcl::MessageKind::Warning);
  }
}
