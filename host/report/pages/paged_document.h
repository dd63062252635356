#pragma once
// A report laid out on pages, from one run of its queries: the main query's
// rows go into a spool as they are read, and the pages are laid out as they
// come, so when the query ends the page count is known and any page can be
// painted at once, in any order, on any device (preview, printer, PDF, PNG),
// and laid out again for another page setup, all without querying again.
#include <QImage>
#include <QPageLayout>

#include <cstdint>
#include <memory>
#include <vector>

#include "host/report/engine/report_engine.h"
#include "host/report/pages/page_layout.h"
#include "host/report/pages/page_starts.h"
#include "host/report/pages/pdf_page_encoder.h"

namespace host::report {
class AtomicFile;
namespace detail {
class PdfWriter;
}
}  // namespace host::report
class QBuffer;
class QPagedPaintDevice;
class QPdfWriter;

namespace host::report {

class PagedDocument {
 public:
  // Runs the queries (before_query once for each); throws as a run does.
  PagedDocument(const ReportDefinition& definition, RunContext& context);
  ~PagedDocument();
  PagedDocument(const PagedDocument&) = delete;
  PagedDocument& operator=(const PagedDocument&) = delete;

  // Pages are laid out at the PDF's resolution, whatever device paints them.
  static constexpr int kLayoutDpi = 600;

  const ReportDefinition& definition() const { return definition_; }
  const RunContext& context() const { return context_; }
  std::int64_t rows() const { return run_.rows(); }
  int pages() const { return static_cast<int>(starts_.size()); }
  const PageSetup& page_setup() const { return setup_; }
  QPageLayout page_layout() const;
  // Lays the pages out again from the spool.
  void set_page_setup(const PageSetup& setup);

  // Page `page` (from 1) painted into `area` of the painter's device.
  void paint_page(int page, QPainter& painter, const QRectF& area);
  // The whole page as an image of `dpi` dots per inch, white around.
  QImage page_image(int page, int dpi);

  // Paints whole pages as images for one thread: a replay of the run, a
  // layout with its shaped texts and the image it paints into, none shared,
  // so painters on several threads paint at once. The document must outlive
  // it and keep its page setup meanwhile. `text_cache_bytes` bounds its
  // shaped texts (0: the layout's own bound).
  class ImagePainter {
   public:
    ImagePainter(const PagedDocument& document, int dpi, std::size_t text_cache_bytes = 0);
    ~ImagePainter();
    ImagePainter(const ImagePainter&) = delete;
    ImagePainter& operator=(const ImagePainter&) = delete;
    int dpi() const { return dpi_; }
    // The page, valid until the next call; copy it to keep it.
    const QImage& paint(int page);

   private:
    const PagedDocument& document_;
    int dpi_;
    detail::ReportRun run_;
    QImage metrics_, image_;
    std::unique_ptr<detail::PageLayout> layout_;
  };
  // Encodes whole pages of a PDF for one thread, as ImagePainter paints
  // images: a replay of the run, a layout and a PDF page encoder of its
  // own, texts measured against a PDF device of its own.
  class PdfPagePainter {
   public:
    PdfPagePainter(const PagedDocument& document, const detail::PdfPageSpace& space, std::size_t text_cache_bytes);
    ~PdfPagePainter();
    PdfPagePainter(const PdfPagePainter&) = delete;
    PdfPagePainter& operator=(const PdfPagePainter&) = delete;
    // Page 1 painted and dropped, but for the fonts and codes it numbered
    // (the next page brings them): the painter's first font is then the
    // document's, which draws what no font can. paint does it before any
    // other page first.
    void warm_up();
    detail::EncodedPage paint(int page);
    // Labels cut to fit on the pages it painted, page 1 of warm_up aside.
    std::int64_t shortened_labels() const;

   private:
    const PagedDocument& document_;
    detail::ReportRun run_;
    std::unique_ptr<QBuffer> unused_;
    std::unique_ptr<QPdfWriter> metrics_;
    std::unique_ptr<detail::PageLayout> layout_;
    detail::PdfPageEncoder encoder_;
    detail::EncodedPage held_;
    bool warm_{false};
    std::int64_t shortened_before_{0};
  };
  // Every page on a printer or PDF writer, whose page layout it sets;
  // calls RunContext::page_progress before each page.
  void print(QPagedPaintDevice& device);
  // Every page as a PDF into `file` (our own writer: see pdf_writer.h);
  // write errors throw. The caller commits the file. A label sheet's pages
  // are painted on `painters` threads (0: one a usable processor, up to a
  // few; 1: on this one); the file is the same however many.
  void write_pdf(AtomicFile& file, unsigned painters = 0);
  // The title as the pages show it, the fields of its template filled in
  // (a PDF's title, a print job's name).
  std::string title() const;
  // Labels whose text the last write_pdf or print cut to fit them.
  std::int64_t shortened_labels() const { return shortened_labels_; }

 private:
  void paginate_from_spool();
  void check_progress(int page) const;
  void paint_with(detail::PageLayout& layout, detail::PageCanvas& canvas, int page) {
    paint_with(run_, layout, canvas, page);
  }
  void paint_with(detail::ReportRun& run, detail::PageLayout& layout, detail::PageCanvas& canvas, int page) const;
  // The labels' pages painted on several threads at once; true when this
  // run's pages are so painted.
  bool write_pdf_pages_in_parallel(detail::PdfWriter& pdf, unsigned painters);

  const ReportDefinition& definition_;
  RunContext& context_;
  detail::ReportRun run_;
  PageSetup setup_;
  detail::PageStarts starts_;
  // page_image's painter, kept from page to page so its texts stay shaped.
  std::unique_ptr<ImagePainter> image_painter_;
  std::int64_t shortened_labels_{0};
};

// The page layout (size, orientation, margins) of a page setup.
constexpr double kMarginMillimetres = 10.0;
QPageLayout page_layout_for(const PageSetup& page, double margin = kMarginMillimetres);

// Throws ReportError when the program runs without a QGuiApplication.
void require_gui(const std::string& what);

}  // namespace host::report
