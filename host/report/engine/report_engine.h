#pragma once
// Running a report definition against a connection and writing its outputs.
// Rows stream from the driver one at a time; every file output goes through
// a temporary file renamed into place, so a failed or cancelled run leaves an
// existing file as it was.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/db/driver.h"
#include "host/db/params.h"
#include "host/report/engine/report_definition.h"
#include "host/report/engine/report_error.h"

namespace host::report {

class AtomicFile;

struct RunContext {
  db::Connection* connection{nullptr};
  // Raised once per query and run, before it executes, with that query's
  // declared parameters, unset. May throw: the run stops, the exception
  // passes through unchanged, and nothing is written.
  std::function<void(const QueryDefinition&, db::TParams&)> before_query;
  // Fields of host data sources for {SOURCE.FIELD} templates; nullopt or no
  // callback shows an empty text.
  std::function<std::optional<std::string>(std::string_view source, std::string_view field)> lookup;
  // Called after every 1024th row and after the last one with the rows read
  // so far, and about every 0.1 s while the engine is busy inside one step
  // (where it calls back: SQLite); false cancels (RunCancelled, nothing
  // written).
  std::function<bool(std::int64_t rows_done)> progress;
  // Paged outputs, once the rows are read: called before each page is
  // painted; false cancels the same way.
  std::function<bool(int page, int pages)> page_progress;
  // Where a paged run keeps its rows (a private folder inside, removed when
  // the run ends); the system's temporary folder when empty.
  std::filesystem::path spool_directory;
};

enum class OutputFormat { Pdf, Xlsx, Csv, Html };

// By extension, case-insensitive; anything else is a ReportError naming the
// four known ones.
OutputFormat format_for_path(const std::filesystem::path& path);

struct RunSummary {
  std::int64_t rows{0};
  int pages{0};  // paged outputs only
  std::vector<std::filesystem::path> files;
  std::int64_t shortened_labels{0};  // labels whose text was cut to fit them (PDF)
};

// What a run tells of its labels cut to fit; empty for none.
std::string shortened_labels_note(std::int64_t labels);

// `before_commit`, when given, runs once the file is complete and before it
// takes its name: what it throws leaves an existing file of that name as
// it was.
RunSummary save_report(const ReportDefinition& definition, RunContext& context, const std::filesystem::path& out,
                       const std::function<void()>& before_commit = {});
// The report as a PDF into a file the caller commits, whatever its name
// says (print to a file); throws on any write error.
RunSummary write_pdf_report(const ReportDefinition& definition, RunContext& context, AtomicFile& file);
// page-0001.png, page-0002.png ... in `directory` (created if missing); pages
// of an earlier run there are replaced only once all new pages exist.
RunSummary render_png_pages(const ReportDefinition& definition, RunContext& context,
                            const std::filesystem::path& directory, int dpi = 96);
// Printing on a device and the paged document itself: host/report/pages/.

}  // namespace host::report
