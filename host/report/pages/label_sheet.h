#pragma once
// The page layout of a label definition: one label per row of the main
// query, left to right and top to bottom on each sheet (or one a page on a
// roll), nothing else on the page (a title would print on the labels).
// Group events are ignored.
#include <memory>

#include "host/report/pages/page_layout.h"

namespace host::report::detail {

// `geometry.area` is the whole sheet: label definitions have no page margins.
std::unique_ptr<PageLayout> make_label_layout(const ReportRun& run, const PageGeometry& geometry);

}  // namespace host::report::detail
