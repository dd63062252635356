#pragma once
// The outputs written straight from the row stream: CSV, XLSX and HTML.
#include <filesystem>

#include "host/report/engine/atomic_file.h"
#include "host/report/engine/report_run.h"
#include "host/report/engine/usable_cpus.h"

namespace host::report::detail {

// Each formats its rows beside the run when `cpus` (the process's usable
// CPUs) is more than one: see execute_streamed.
std::int64_t write_csv(ReportRun& run, AtomicFile& file, std::size_t cpus = usable_cpus());
std::int64_t write_xlsx(ReportRun& run, AtomicFile& file, std::size_t cpus = usable_cpus());
std::int64_t write_html(ReportRun& run, AtomicFile& file, std::size_t cpus = usable_cpus());

}  // namespace host::report::detail
