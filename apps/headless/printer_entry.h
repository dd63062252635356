#pragma once
// Printing on a named printer, from a library of its own
// (vmq35000_printer.so, apps/library_entry.h): Qt's printer support brings
// Qt Widgets with it, which no other headless output needs.
#include <string>

namespace host::report {
class ReportJob;
}

namespace app {

// The one name vmq35000_printer.so exports, a C function of this type:
// runs the job onto the printer of that name and records it as the job's
// output. Throws ReportError for a printer the system does not know, and
// whatever the run throws.
inline constexpr const char* kPrintOnPrinterEntry = "vmq35000_print_on_printer";
using PrintOnPrinterEntry = void(host::report::ReportJob& job, const std::string& printer);

}  // namespace app
