#pragma once
// A PDF written by the program itself: pages of shaped texts and lines, the
// fonts embedded as subsets of what the pages use, text that can be found
// and copied. Qt's own PDF engine positions every glyph with an operator of
// its own and compresses several times the bytes; a report of a million
// rows spends most of its time there (see the README's performance section).
//
// Coordinates come in device pixels of `dpi`, from the top left of the
// page's printable area, as the layouts paint them.
#include <QPageLayout>
#include <QRawFont>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/report/engine/atomic_file.h"
#include "host/report/pages/page_canvas.h"
#include "host/report/engine/report_error.h"
#include "host/report/pages/truetype_subset.h"

namespace host::report::detail {

// A font our writer can not embed (outlines other than TrueType's, as in
// some fallback fonts for scripts the report font lacks).
struct FontNotEmbeddable : ReportError {
  using ReportError::ReportError;
};

class PdfWriter {
 public:
  PdfWriter(AtomicFile& file, const QPageLayout& layout, int dpi, const std::string& title);
  ~PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;
  PageCanvas& begin_page();
  void end_page();
  // Fonts, page tree and cross-reference table; the file is complete.
  void finish();

 private:
  class Canvas;
  struct Font {
    QRawFont raw;
    int number{0};  // /F<number>
    FontFacts facts;
    std::vector<int> advances;  // font units, by glyph
    std::vector<bool> used;     // by glyph
    std::map<std::uint32_t, std::u32string> characters;
  };
  double x(double device) const;
  double y(double device) const;
  int new_object();
  void begin_object(int object);
  void write(std::string_view bytes);
  void write_stream(int object, const std::string& data, const std::string& extra_keys = {});
  Font& font_for(const QRawFont& raw);
  void write_font(const Font& font, int object);

  AtomicFile& file_;
  std::uint64_t offset_{0};
  std::vector<std::uint64_t> objects_;  // offset of object n at n - 1
  std::vector<int> pages_;
  std::vector<Font> fonts_;
  std::vector<std::pair<QRawFont, std::size_t>> font_index_;  // each size of a face seen, to its font
  std::vector<int> font_objects_;
  QPageLayout layout_;
  double scale_;     // points per device pixel
  double left_, top_;  // the printable area's top left, in PDF points from the bottom left
  double width_, height_;
  std::string title_;
  std::string content_;
  std::unique_ptr<Canvas> canvas_;
  friend class Canvas;
};

}  // namespace host::report::detail
