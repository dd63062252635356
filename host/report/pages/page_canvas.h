#pragma once
// What a layout paints a page with: texts shaped beforehand, straight
// lines and filled rectangles (a barcode's bars). A canvas over a QPainter
// serves the printer and the images; the PDF canvas writes the PDF's page
// contents itself.
#include <QGlyphRun>
#include <QList>
#include <QPainter>
#include <QPointF>
#include <QRectF>

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace host::report::detail {

// Glyphs of one run that together show some characters, as the shaper
// grouped them: one glyph for one letter, one for a ligature of several, a
// letter and its marks in one or several, an emoji sequence in any number.
struct GlyphCluster {
  std::uint32_t first{0}, count{0};  // the run's glyphs first .. first + count - 1
  std::u32string characters;
};

struct ShapedText {
  // Mutable only so that a canvas drawing from its own form may let them
  // go (let_glyphs_go).
  mutable QList<QGlyphRun> runs;                            // positions from the line's top left
  mutable std::vector<std::vector<GlyphCluster>> clusters;  // by run, in glyph order, covering every glyph
  double width{0};                                          // natural width, after eliding
  double height{0};                                         // ascent + descent
  // What a canvas made of the text to draw it again at any place (a PDF
  // writer's operators), and which canvas: a text comes back on every
  // page, its drawing worked out once.
  mutable std::string device_form;
  mutable std::uint64_t device_form_owner{0};
  // Set by whoever shaped it when one canvas draws the text and keeps its
  // own form of it: that canvas then lets the glyphs go, which hold most
  // of a text's memory.
  bool glyphs_go_with_form{false};

  // Nothing to draw (an empty text, or one the face draws nothing of).
  bool blank() const { return runs.isEmpty() && !glyphs_gone_; }
  void let_glyphs_go() const {
    if (!glyphs_go_with_form) return;
    glyphs_gone_ = glyphs_gone_ || !runs.isEmpty();
    runs = {};
    clusters = {};
  }

 private:
  mutable bool glyphs_gone_{false};
};

class PageCanvas {
 public:
  virtual ~PageCanvas() = default;
  // `origin` is the top left of the text's line.
  virtual void draw_text(const ShapedText& text, QPointF origin) = 0;
  virtual void draw_line(QPointF from, QPointF to, double width) = 0;
  // Filled in black, as one shape; edges as given (device units).
  virtual void fill_rects(std::span<const QRectF> rects) = 0;
  // A group begins on this page under `text`, `level` groups deep (0: the
  // outermost): a document with an outline lists it there.
  virtual void outline(std::size_t level, const std::string& text) {
    static_cast<void>(level);
    static_cast<void>(text);
  }
};

class PainterCanvas final : public PageCanvas {
 public:
  explicit PainterCanvas(QPainter& painter) : painter_(painter) {}
  void draw_text(const ShapedText& text, QPointF origin) override {
    for (const auto& run : text.runs) painter_.drawGlyphRun(origin, run);
  }
  void draw_line(QPointF from, QPointF to, double width) override {
    painter_.setPen(QPen(Qt::black, width));
    painter_.drawLine(from, to);
  }
  void fill_rects(std::span<const QRectF> rects) override {
    // Edges on whole pixels stay sharp without smoothing, which would grey
    // a bar's sides.
    const bool smooth = painter_.testRenderHint(QPainter::Antialiasing);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    for (const auto& rect : rects) painter_.fillRect(rect, Qt::black);
    painter_.setRenderHint(QPainter::Antialiasing, smooth);
  }

 private:
  QPainter& painter_;
};

}  // namespace host::report::detail
