#pragma once
// The paged layout of a label definition: one label per row of the main
// query, left to right and top to bottom on each sheet, nothing else on the
// page (a title would print on the labels).
#include "host/report/engine/paged_output.h"

namespace host::report::detail {

// `geometry.area` is the whole sheet: label definitions have no page margins.
PagedResult lay_out_labels(ReportRun& run, const PageGeometry& geometry, PageCanvas& canvas);

}  // namespace host::report::detail
