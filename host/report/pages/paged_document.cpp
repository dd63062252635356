/*
 * Runs a report once, lays it out at 600 dpi and notes the run's position at the start of each
 * page. A page is later painted by replaying the spooled rows between two of those positions.
 * Image, print and sequential PDF output all meet in paint_with, each bringing a layout measured
 * for its own device. The constructor paginates first and set_page_setup does so again from the
 * spool, so the page starts are there before anything is painted. paint_page, print and the
 * sequential PDF share run_, while an ImagePainter replays a replica of it.
 */
#include "host/report/pages/paged_document.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPdfWriter>

#include "host/report/engine/report_error.h"
#include "host/report/pages/pdf_writer.h"

namespace host::report {
namespace {

// The names match exactly, case included; any other size, an empty one too, becomes A4.
QPageSize page_size(const PageSetup& page) {
  if (page.size == "A3") return QPageSize(QPageSize::A3);
  if (page.size == "A5") return QPageSize(QPageSize::A5);
  if (page.size == "Letter") return QPageSize(QPageSize::Letter);
  if (page.size == "Legal") return QPageSize(QPageSize::Legal);
  return QPageSize(QPageSize::A4);
}

// A single pixel is enough, as only the resolution is of use for measuring. Qt keeps it as whole
// dots per metre, hence the rounding: 600 dpi is 23622.05 and becomes 23622.
QImage metrics_image(int dpi) {
  QImage image(1, 1, QImage::Format_RGB32);
  const int dots_per_metre = static_cast<int>(dpi / 0.0254 + 0.5);
  image.setDotsPerMeterX(dots_per_metre);
  image.setDotsPerMeterY(dots_per_metre);
  return image;
}

// Remembers where the run stood whenever the layout began a page.
class RecordStarts final : public detail::PageBreaks {
 public:
  RecordStarts(const detail::ReportRun& run, detail::PageStarts& starts) : run_(run), starts_(starts) {}
  // Entry n is where page n + 1 starts, so the number of entries is also the page count.
  void page_begins() override { starts_.push_back(run_.position()); }

 private:
  const detail::ReportRun& run_;
  detail::PageStarts& starts_;
};

}  // namespace

QPageLayout page_layout_for(const PageSetup& page, double margin) {
  return QPageLayout(page_size(page),
                     page.orientation == PageOrientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(margin, margin, margin, margin), QPageLayout::Millimeter);
}

void require_gui(const std::string& what) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) {
    throw ReportError("Não é possível gerar " + what + ": o programa não iniciou a parte gráfica (QGuiApplication).");
  }
}

PagedDocument::PagedDocument(const ReportDefinition& definition, RunContext& context)
    : definition_(definition), context_(context), run_(definition, context), setup_(definition.page) {
  require_gui("o relatório paginado");
  auto metrics = metrics_image(kLayoutDpi);
  // The geometry holds a pointer to the metrics image, which is therefore declared before the
  // layout and outlives it.
  const detail::PageGeometry geometry{&metrics, QRectF(page_layout().paintRectPixels(kLayoutDpi))};
  auto layout = detail::make_page_layout(run_, geometry);
  RecordStarts starts(run_, starts_);
  // The recorder is handed over before any row flows, so the breaks met during the run land in
  // starts_.
  layout->start_paginating(starts);
  run_.execute_spooled(*layout, context.spool_directory);
}

PagedDocument::~PagedDocument() = default;

// Label sheets are laid out from the sheet's edge: their own margins say
// where. A roll's page is its label, whatever page setup is asked for.
QPageLayout PagedDocument::page_layout() const {
  if (definition_.labels && definition_.labels->roll) {
    const QSizeF label(definition_.labels->width, definition_.labels->height);
    // ExactMatch keeps Qt from swapping the label's measures for a standard size close to them.
    return QPageLayout(QPageSize(label, QPageSize::Millimeter, QString(), QPageSize::ExactMatch), QPageLayout::Portrait,
                       QMarginsF(), QPageLayout::Millimeter);
  }
  return page_layout_for(setup_, definition_.labels ? 0.0 : kMarginMillimetres);
}

void PagedDocument::set_page_setup(const PageSetup& setup) {
  setup_ = setup;
  // The kept painter's image and layout were sized for the old setup; the next page_image makes a
  // new one.
  image_painter_.reset();
  paginate_from_spool();
}

void PagedDocument::paginate_from_spool() {
  detail::PageStarts starts;
  auto metrics = metrics_image(kLayoutDpi);
  const detail::PageGeometry geometry{&metrics, QRectF(page_layout().paintRectPixels(kLayoutDpi))};
  auto layout = detail::make_page_layout(run_, geometry);
  RecordStarts breaks(run_, starts);
  layout->start_paginating(breaks);
  run_.replay({}, nullptr, *layout);
  // Replaced only when the replay is done, so starts_ never holds a half-finished pagination.
  starts_ = std::move(starts);
}

// Replays just the rows of one page. Of three pages, page 2 runs from starts_[1] up to starts_[2],
// and page 3 from starts_[2] with a null end, which means to the end of the run.
void PagedDocument::paint_with(detail::ReportRun& run, detail::PageLayout& layout, detail::PageCanvas& canvas,
                               int page) const {
  if (page < 1 || page > pages()) throw ReportError("Página inexistente: " + std::to_string(page) + ".");
  const auto index = static_cast<std::size_t>(page - 1);
  layout.start_painting(canvas, page, pages());
  const auto from = starts_.at(index);
  if (page < pages()) {
    const auto to = starts_.at(index + 1);
    run.replay(from, &to, layout);
  } else {
    run.replay(from, nullptr, layout);
  }
  layout.finish_page();
}

// The callback is optional; when it returns false, the exception ends the output between two
// pages.
void PagedDocument::check_progress(int page) const {
  if (context_.page_progress && !context_.page_progress(page, pages())) throw RunCancelled();
}

void PagedDocument::paint_page(int page, QPainter& painter, const QRectF& area) {
  // Made anew at each call, since the device and the area may differ every time.
  auto layout = detail::make_page_layout(run_, {painter.device(), area});
  detail::PainterCanvas canvas(painter);
  paint_with(*layout, canvas, page);
}

QImage PagedDocument::page_image(int page, int dpi) {
  // One painter is kept, for the last resolution asked for; switching between two resolutions
  // rebuilds it each time.
  if (!image_painter_ || image_painter_->dpi() != dpi) image_painter_ = std::make_unique<ImagePainter>(*this, dpi);
  return image_painter_->paint(page);
}

PagedDocument::ImagePainter::ImagePainter(const PagedDocument& document, int dpi, std::size_t text_cache_bytes)
    : document_(document), dpi_(dpi), run_(document.run_.replica()), metrics_(metrics_image(dpi)) {
  // Checked before the image is allocated: an A4 page at 1200 dpi already takes some 550 MB at
  // four bytes a pixel.
  if (dpi < 24 || dpi > 1200) throw ReportError("Resolução de página inválida: " + std::to_string(dpi) + " dpi.");
  const auto layout = document.page_layout();
  image_ = QImage(layout.fullRectPixels(dpi).size(), QImage::Format_RGB32);
  image_.setDotsPerMeterX(metrics_.dotsPerMeterX());
  image_.setDotsPerMeterY(metrics_.dotsPerMeterY());
  // The image covers the full sheet but the layout gets only the paint rectangle, so the margins
  // stay white. The layout points at metrics_, a member of the same object, which is one reason a
  // painter can't be copied.
  layout_ = detail::make_page_layout(run_, {&metrics_, QRectF(layout.paintRectPixels(dpi)), false, text_cache_bytes});
}

PagedDocument::ImagePainter::~ImagePainter() = default;

const QImage& PagedDocument::ImagePainter::paint(int page) {
  // The same image every page: a page's pixels cost more to allocate and
  // clear than to fill white again. A caller that kept the last page holds
  // its own copy (fill detaches).
  image_.fill(Qt::white);
  QPainter painter(&image_);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  detail::PainterCanvas canvas(painter);
  document_.paint_with(run_, *layout_, canvas, page);
  return image_;
}

// Uses the page count as it stands at the call, so a new page setup can change a title that shows
// it.
std::string PagedDocument::title() const { return run_.title(detail::Counters{0, 1, pages(), nullptr}); }

void PagedDocument::write_pdf(AtomicFile& file, unsigned painters) {
  detail::PdfWriter pdf(file, page_layout(), kLayoutDpi,
                        detail::DocumentFacts{title(), VMQ_PRODUCER, detail::document_time()},
                        context_.spool_directory);
  pdf.expect_pages(pages());
  // On true the pages are already in the PDF, and only finish remains; otherwise they are painted
  // here one by one.
  if (!write_pdf_pages_in_parallel(pdf, painters)) {
    // Texts are measured and shaped against Qt's PDF device, as a PDF of
    // Qt's own would be; the pages' bytes are ours.
    QBuffer unused;
    QPdfWriter metrics(&unused);
    metrics.setResolution(kLayoutDpi);
    metrics.setPageLayout(page_layout());
    // One layout serves all the pages, so its count of shortened labels covers the whole document.
    auto layout = detail::make_page_layout(run_, {&metrics, QRectF(0, 0, metrics.width(), metrics.height()), true});
    for (int page = 1; page <= pages(); ++page) {
      check_progress(page);
      paint_with(*layout, pdf.begin_page(), page);
      pdf.end_page();
    }
    shortened_labels_ = layout->shortened_labels();
  }
  pdf.finish();
}

void PagedDocument::print(QPagedPaintDevice& device) {
  // From the sheet's edge, at the PDF's positions: in a printer's standard
  // mode its hardware margins would move the pages (a label sheet by
  // them, whole), or replace margins smaller than its own.
  const QPageLayout own = page_layout();
  QPageLayout full_page = own;
  full_page.setMode(QPageLayout::FullPageMode);
  // Set before the painter begins, because beginning opens the first page with the layout then in
  // force.
  device.setPageLayout(full_page);
  QPainter painter;
  if (!painter.begin(&device)) throw ReportError("Não foi possível iniciar a impressão do relatório.");
  // Taken from `own`, not full_page: in full page mode the paint rectangle is the whole sheet, and
  // the report's margins would be lost.
  auto layout = detail::make_page_layout(run_, {&device, QRectF(own.paintRectPixels(device.logicalDpiX()))});
  detail::PainterCanvas canvas(painter);
  for (int page = 1; page <= pages(); ++page) {
    check_progress(page);
    // The first page is already open from begin, so a new one is asked for only from page 2 on.
    if (page > 1 && !device.newPage()) throw ReportError("Não foi possível iniciar uma nova página do relatório.");
    paint_with(*layout, canvas, page);
  }
  shortened_labels_ = layout->shortened_labels();
  // Ended explicitly so that a failure to close the job is reported; the destructor would drop it
  // silently.
  if (!painter.end()) throw ReportError("Não foi possível concluir a impressão do relatório.");
}

}  // namespace host::report
