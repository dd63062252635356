#pragma once
// The paged outputs (PDF, PNG pages) and the Qt application object they
// paint under live in a library of their own, libhost_report_pages.so next
// to this one: painting needs Qt Gui and the twenty-odd libraries under it
// (fonts, shaping, the window system's clients), whose loading doubled the
// start-up of every run, a lookup or a CSV included. The library is opened
// the first time one of them is asked for; a program that links it finds
// it already there.
#include <filesystem>
#include <memory>

#include "host/report/engine/report_engine.h"

class QCoreApplication;

namespace host::report {

struct PagesLibrary {
  RunSummary (*write_pdf)(const ReportDefinition& definition, RunContext& context, AtomicFile& file);
  RunSummary (*render_png_pages)(const ReportDefinition& definition, RunContext& context,
                                 const std::filesystem::path& directory, int dpi);
  // A QGuiApplication; Qt keeps references to argc and argv while it lives.
  std::unique_ptr<QCoreApplication> (*make_gui_application)(int& argc, char** argv);
};

// The one name the library exports, a C function returning its table.
inline constexpr const char* kPagesLibraryEntry = "vmq_report_pages_library";
using PagesLibraryEntry = const PagesLibrary*();

// Opens the library on first use, from any thread; throws ReportError naming
// the file and the loader's reason (a later call tries again).
const PagesLibrary& pages_library();

// The application object paged outputs need, for a program that has none.
std::unique_ptr<QCoreApplication> make_gui_application(int& argc, char** argv);

}  // namespace host::report
