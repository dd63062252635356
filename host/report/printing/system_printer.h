#pragma once
// A laid-out report on a system printer, told truthfully: the queue must
// take jobs before anything is painted, and the job must be in the queue
// afterwards, or the print fails with the queue's reason.
#include <functional>
#include <string>

class QPrinter;

namespace host::report {
class PagedDocument;
}

namespace host::report::printing {

// Throws ReportError: the print service does not answer, the queue is
// unknown or refuses jobs, the engine fails, or the job was not taken.
void check_printer_ready(const std::string& queue);

// Every page of `document` on `printer` (a system queue, already checked
// ready or not). Pages print from the sheet's edge at the positions they
// have on the PDF, whatever margins the printer has; a part of the
// content (a label, the page's text area) that the printer cannot reach is
// told to `warn` before the job starts, and nothing is moved for it; with
// `refuse_cut` (an unattended run) a label cut is a ReportError instead,
// before anything is sent.
void print_on_system_printer(PagedDocument& document, QPrinter& printer,
                             const std::function<void(const std::string&)>& warn, bool refuse_cut = false);

}  // namespace host::report::printing
