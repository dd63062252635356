#include <QBuffer>
#include <QPdfWriter>

#include <algorithm>

#include "host/report/engine/usable_cpus.h"
#include "host/report/pages/ordered_pages.h"
#include "host/report/pages/paged_document.h"
#include "host/report/pages/pdf_writer.h"

namespace host::report {
namespace {

// The painters' shaped texts and fits share one bound, so more threads keep
// no more of them in all than one would. A quarter of what one typesetter
// keeps alone: on 4 cores, 8 MiB in all took the processor time 16 MiB did.
constexpr std::size_t kPaintersTextBytes = 6u << 20;
constexpr std::size_t kPainterTextBytesAtLeast = 1u << 20;
// Each painter holds its replay, its texts and its fonts' tables (about
// 3 MiB): past four, the labels' PDF would no longer stay within 64 MiB,
// and more cores bought little against the run's other threads (the one
// that resolves and writes the pages, the compressors): see the
// benchmarks' README.
constexpr std::size_t kMostPainters = 4;
// A painter's pages at a time: a patient's labels run over a few pages.
constexpr int kRunOfPages = 8;

// `later` after `earlier`, into `later`.
template <typename T>
void put_after(std::vector<T>& earlier, std::vector<T>& later) {
  earlier.insert(earlier.end(), std::make_move_iterator(later.begin()), std::make_move_iterator(later.end()));
  later = std::move(earlier);
  earlier.clear();
}

}  // namespace

PagedDocument::PdfPagePainter::PdfPagePainter(const PagedDocument& document, const detail::PdfPageSpace& space,
                                              std::size_t text_cache_bytes)
    : document_(document),
      run_(document.run_.replica()),
      unused_(std::make_unique<QBuffer>()),
      metrics_(std::make_unique<QPdfWriter>(unused_.get())),
      encoder_(space) {
  metrics_->setResolution(kLayoutDpi);
  metrics_->setPageLayout(document.page_layout());
  layout_ = detail::make_page_layout(
      run_, {metrics_.get(), QRectF(0, 0, metrics_->width(), metrics_->height()), true, text_cache_bytes});
}

PagedDocument::PdfPagePainter::~PdfPagePainter() = default;

void PagedDocument::PdfPagePainter::warm_up() {
  warm_ = true;
  auto page = paint(1);
  held_.fonts = std::move(page.fonts);
  held_.codes = std::move(page.codes);
  shortened_before_ = layout_->shortened_labels();
}

detail::EncodedPage PagedDocument::PdfPagePainter::paint(int page) {
  if (!warm_ && page != 1) warm_up();
  warm_ = true;
  encoder_.begin_page();
  document_.paint_with(run_, *layout_, encoder_, page);
  auto encoded = encoder_.end_page();
  // What page 1 numbered first comes first.
  if (!held_.fonts.empty() || !held_.codes.empty()) {
    put_after(held_.fonts, encoded.fonts);
    put_after(held_.codes, encoded.codes);
  }
  return encoded;
}

std::int64_t PagedDocument::PdfPagePainter::shortened_labels() const {
  return layout_->shortened_labels() - shortened_before_;
}

bool PagedDocument::write_pdf_pages_in_parallel(detail::PdfWriter& pdf, unsigned painter_threads) {
  // Labels are independent of one another; a map's pages are cheap to
  // paint next to what writing them costs.
  // A core for this thread and the compressors, the others painting.
  const auto cpus = usable_cpus();
  const auto threads = painter_threads > 0 ? painter_threads
                       : cpus <= 1         ? 1U
                                           : static_cast<unsigned>(std::clamp<std::size_t>(cpus - 1, 2, kMostPainters));
  if (!definition_.labels || threads < 2 || pages() < 2) return false;
  const auto text_cache_bytes = std::max(kPaintersTextBytes / threads, kPainterTextBytesAtLeast);
  std::vector<std::unique_ptr<PdfPagePainter>> painters;
  for (unsigned i = 0; i < threads; ++i)
    painters.push_back(std::make_unique<PdfPagePainter>(*this, pdf.page_space(), text_cache_bytes));
  // The libraries under Qt's text shaping set their globals up at first
  // use without telling a thread sanitizer: the first page painted here
  // keeps that first use on one thread.
  painters.front()->warm_up();
  {
    detail::OrderedPages<detail::EncodedPage> pages_made(
        1, pages(), threads, kRunOfPages, kRunOfPages * (static_cast<int>(threads) + 1),
        [&painters](unsigned thread, int page) { return painters[thread]->paint(page); });
    for (int page = 1; page <= pages(); ++page) {
      check_progress(page);
      pdf.add_page(pages_made.take(page));
    }
  }
  shortened_labels_ = 0;
  for (const auto& painter : painters) shortened_labels_ += painter->shortened_labels();
  return true;
}

}  // namespace host::report
