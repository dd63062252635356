#pragma once
// A PDF page's contents as a layout paints them: texts as one TJ of glyph
// codes each, lines and filled rectangles. Encoders on several threads may
// each paint pages of one document: an encoder numbers the fonts and glyph
// codes it meets itself, and writes marks in their place; the document's
// writer takes the pages in page order and puts its own numbers there, so
// the codes of a document are given in the order its pages show them,
// whichever thread encoded which page.
#include <QPageLayout>
#include <QRawFont>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/report/pages/font_program.h"
#include "host/report/pages/page_canvas.h"

namespace host::report::detail {

// Where the page's printable area sits, in PDF points from the page's
// bottom left, and how many points a device pixel is.
struct PdfPageSpace {
  double scale{1};  // points per device pixel
  double left{0}, top{0};
  double x(double device) const { return left + device * scale; }
  double y(double device) const { return top - device * scale; }
};
PdfPageSpace pdf_page_space(const QPageLayout& layout, int dpi);

// In the encoded contents: kFontMark and a byte (the encoder's number of
// the font) where a font's name goes after its "/"; kCodeMark and three
// bytes (the encoder's number of a code of the font named last, high byte
// first) where the four hex digits of a code go, so a code is resolved in
// place. The contents are otherwise plain ASCII, so neither byte occurs in
// them.
inline constexpr char kFontMark = '\x01';
inline constexpr char kCodeMark = '\x02';

// A face the encoder met: what the writer needs to find or make the
// document's font. The program is shared, read on both threads.
struct EncodedFont {
  std::shared_ptr<const FontProgram> program;
  std::string name;
  bool italic{false}, bold{false};
  bool synthetic_bold{false};  // Qt emboldens a face that has no bold of its own
};

// A glyph of one of the encoder's fonts and the characters it shows there.
struct EncodedCode {
  std::uint32_t font{0};
  std::uint32_t glyph{0};
  std::u32string characters;
};

struct EncodedPage {
  std::uint64_t encoder{0};  // whose numbers the marks are
  std::string content;
  // Met first on this page, numbered on from the encoder's earlier pages.
  std::vector<EncodedFont> fonts;
  std::vector<EncodedCode> codes;
  // Groups that begin on the page: level and title.
  std::vector<std::pair<std::size_t, std::string>> outline;
};

class PdfPageEncoder final : public PageCanvas {
 public:
  explicit PdfPageEncoder(const PdfPageSpace& space);
  ~PdfPageEncoder() override;
  PdfPageEncoder(const PdfPageEncoder&) = delete;
  PdfPageEncoder& operator=(const PdfPageEncoder&) = delete;

  void begin_page();
  EncodedPage end_page();

  void draw_text(const ShapedText& text, QPointF origin) override;
  void draw_line(QPointF from, QPointF to, double width) override;
  void fill_rects(std::span<const QRectF> rects) override;
  void outline(std::size_t level, const std::string& text) override;

 private:
  struct Font {
    EncodedFont face;
    std::vector<int> advances;               // font units, by glyph; -1 until asked
    std::vector<std::int32_t> first_code;    // by glyph, -1 for none
    std::vector<std::u32string> characters;  // by code
    std::map<std::pair<std::uint32_t, std::u32string>, std::uint32_t> other_codes;
    int advance(std::uint32_t glyph);
  };
  void encode(const ShapedText& text);
  void draw_run(std::uint32_t font, bool missing, double size, const QList<quint32>& glyphs,
                const QList<QPointF>& positions, const std::vector<GlyphCluster>& clusters);
  void show(std::uint32_t code, std::uint32_t glyph, QPointF at);
  void close();
  // The encoder's number of the font; -1 when the face has no outlines.
  std::int64_t font_for(const QRawFont& raw);
  std::uint32_t missing_glyph_font(const QRawFont& raw);
  std::uint32_t code(std::uint32_t font, std::uint32_t glyph, const std::u32string& characters);

  PdfPageSpace space_;
  std::uint64_t serial_;  // tells this encoder's forms of a text from another's
  EncodedPage page_;
  std::size_t content_bytes_{0};  // the last page's
  std::vector<Font> fonts_;
  std::vector<std::pair<QRawFont, std::int64_t>> font_index_;  // each size of a face seen, to its font
  std::int64_t missing_glyphs_{-1};
  // The text being encoded.
  std::string* out_{nullptr};
  std::vector<qsizetype> order_;
  bool open_{false};
  long long line_x_{0}, line_y_{0};
  QPointF pen_;
  double per_unit_{1}, size_{1};
  Font* font_{nullptr};
};

}  // namespace host::report::detail
