// The entry of vmq35000_printer.so (apps/headless/printer_entry.h).
#include <QPrinter>
#include <QPrinterInfo>
#include <QString>

#include "apps/headless/printer_entry.h"
#include "host/report/engine/report_engine.h"
#include "host/report/engine/report_error.h"
#include "host/report/pages/paged_outputs.h"
#include "host/report/report_front_end.h"

extern "C" __attribute__((visibility("default"))) void vmq35000_print_on_printer(host::report::ReportJob& job,
                                                                                 const std::string& printer_name) {
  const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(printer_name));
  if (info.isNull()) throw host::report::ReportError("A impressora '" + printer_name + "' não foi encontrada.");
  QPrinter printer(info, QPrinter::HighResolution);
  host::report::RunContext context = job.context();
  host::report::paint_report(job.definition(), context, printer, [&printer](const std::string& title) {
    printer.setDocName(QString::fromStdString(title));
  });
  job.add_output("printer:" + printer_name);
}
