#pragma once
// The outputs written straight from the row stream: CSV, XLSX and HTML.
#include <filesystem>

#include "host/report/engine/atomic_file.h"
#include "host/report/engine/report_run.h"

namespace host::report::detail {

std::int64_t write_csv(ReportRun& run, AtomicFile& file);
std::int64_t write_xlsx(ReportRun& run, AtomicFile& file);
std::int64_t write_html(ReportRun& run, AtomicFile& file);

}  // namespace host::report::detail
