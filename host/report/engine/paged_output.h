#pragma once
// The paged layout shared by PDF, printing and PNG pages. A run lays the
// report out twice: a measuring pass that only counts pages (so the footer
// can say "página N de M"), then the painting pass.
#include <QPainter>
#include <QRectF>

#include "host/report/engine/report_run.h"

class QPaintDevice;

namespace host::report::detail {

class PageCanvas {
 public:
  virtual ~PageCanvas() = default;
  virtual QPainter& start_page() = 0;
  virtual void finish_page() = 0;
};

struct PageGeometry {
  QPaintDevice* metrics{nullptr};  // fonts are measured against it
  QRectF area;                     // printable area in painter coordinates
};

// Both passes; returns rows and pages of the painting pass.
struct PagedResult {
  std::int64_t rows{0};
  int pages{0};
};
PagedResult lay_out(ReportRun& run, const PageGeometry& geometry, PageCanvas& canvas);

void require_gui(const std::string& what);

}  // namespace host::report::detail
