#pragma once
// The paged outputs of a laid-out document: a PDF, PNG pages, a printer.
// The report engine reaches the first two through pages_library.h; the
// front-ends that paint on their own devices link this library and call
// these directly.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/report/engine/report_engine.h"

class QPagedPaintDevice;

namespace host::report {

class PagedDocument;

// Lays the report out on a printer or a PDF writer. Sets the device's page
// size, orientation and margins from the definition; `name_job`, when
// given, gets the title as the pages show it before the first page is
// painted (a print job's name).
RunSummary paint_report(const ReportDefinition& definition, RunContext& context, QPagedPaintDevice& device,
                        const std::function<void(const std::string&)>& name_job = {});
// The pages of a document as a PDF file, written whole or not at all.
void save_pdf(PagedDocument& document, const std::filesystem::path& out);
// The same into a file the caller commits; throws on any write error.
void write_pdf(PagedDocument& document, AtomicFile& file);
// page-0001.png ... of a document into `directory`, as render_png_pages.
std::vector<std::filesystem::path> save_png_pages(PagedDocument& document, const std::filesystem::path& directory,
                                                  int dpi = 96);

}  // namespace host::report
