#pragma once
// A layout puts a run's events (group headers and footers, rows, the
// report's footer) on pages. The engine drives it twice over the same
// spooled rows, and a layout must behave alike both times:
//
//  - paginating (no painter): it sees every event of the run, as the rows
//    are read, and calls PageBreaks::page_begins() when a page begins (the
//    first page too), before it lays out the event that opens the page;
//  - painting page N: it sees begin(), then resume() with the headers of
//    the groups open where page N begins, then exactly the events from
//    page N's first one up to page N+1's, then finish_page().
//
// Page breaks are only ever decided while paginating, at one resolution;
// painting replays them on any device, so a preview, a printer and a PDF
// show the same lines on the same pages.
#include <QRectF>
#include <cstdint>

#include <functional>
#include <memory>

#include "host/report/engine/report_run.h"
#include "host/report/pages/page_canvas.h"

class QPaintDevice;

namespace host::report::detail {

struct PageGeometry {
  QPaintDevice* metrics{nullptr};  // fonts are measured against it
  QRectF area;                     // printable area in painter coordinates
  // Every page is painted on one canvas that keeps its own form of each
  // text (a PDF writer): a text's glyphs may go once that form is made.
  bool one_form_canvas{false};
  // What the layout's shaped texts may keep, in bytes; 0: the cache's own
  // bound for the canvas. Painters that run side by side share one bound.
  std::size_t text_cache_bytes{0};
};

class PageBreaks {
 public:
  virtual ~PageBreaks() = default;
  virtual void page_begins() = 0;
};

class PageLayout : public RunVisitor {
 public:
  // Exactly one of these, before the run or the replay starts.
  virtual void start_paginating(PageBreaks& breaks) = 0;
  virtual void start_painting(PageCanvas& canvas, int page, int pages) = 0;
  // Painting only: ends the page (its footer).
  virtual void finish_page() = 0;
  // Labels painted so far whose text was cut to fit them.
  virtual std::int64_t shortened_labels() const { return 0; }
};

// The layout the definition asks for, over `run`'s columns and templates.
std::unique_ptr<PageLayout> make_page_layout(const ReportRun& run, const PageGeometry& geometry);

}  // namespace host::report::detail
