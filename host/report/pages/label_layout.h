#pragma once
// A label's text, laid out once in points and painted from that layout on
// every device, so a preview, a printer and a PDF break its lines at the
// same words. Every line keeps inside the label: a text too long for its
// width wraps (up to its line count), then shrinks, and only at its floor
// ends in "…"; lines that together are too tall for the label take the
// largest share of their sizes that fits, none below its floor, and where
// even the floors do not fit, the lines that may be shortened give way.
#include <QFont>
#include <QPointF>
#include <QSizeF>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/report/pages/page_canvas.h"
#include "host/report/pages/recent_map.h"
#include "host/report/pages/shaped_text.h"

namespace host::report {
namespace detail {
class LabelFace;
}  // namespace detail

// Smallest size a line may shrink to, as a share of its own size, where
// the line names no floor of its own.
constexpr double kSmallestShare = 0.6;

struct LabelText {
  std::string text;
  double points{9.0};
  bool bold{false};
  int max_lines{1};
  double floor{0};      // smallest size, points; 0: kSmallestShare of `points`
  bool shorten{false};  // may be cut to one line, then left out, where the label is too small
  double smallest() const { return floor > 0 ? floor : points * kSmallestShare; }
};

struct FittedText {
  double points{0};
  bool bold{false};
  std::vector<std::string> lines;  // each within the width
  double line_height{0};           // points
  bool elided{false};              // the text ends in "…": it did not fit whole
};

// The labels' font. Unhinted, so its advances are the same at every
// resolution and a line drawn on a 96 dpi preview is as long as in a PDF.
QFont label_font(double points, bool bold);

// Widths of texts in the label font, in points, from the font's own
// advances through HarfBuzz: no device takes part. A text with characters
// the font lacks is measured as Qt draws it (with a fallback font), at a
// fixed resolution.
class TextMeasure {
 public:
  // `share`: see LabelTypesetter.
  explicit TextMeasure(double share = 1.0);
  ~TextMeasure();
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;

  double width(std::string_view text, double points, bool bold);
  // The longest start of `text` that, followed by "…", fits `width`.
  std::string elided(std::string_view text, double points, bool bold, double width);
  // `text` as glyphs placed from these same advances, `scale` device units
  // to the point, so every device draws the line as long as it was
  // measured (Qt would round a font's pixel size on a coarse device);
  // nullopt when the font lacks a character (Qt's fallback draws it).
  std::optional<detail::ShapedText> shape(std::string_view text, double points, bool bold, double scale);

 private:
  std::unique_ptr<detail::LabelFace> regular_, bold_;
};

// Fits label texts, remembering each fit: a label sheet repeats the same
// names, diets and times from label to label.
class LabelTypesetter {
 public:
  // What its caches keep (fits, shaped lines, widths) in all, about, in
  // bytes, where one typesetter works alone.
  static constexpr std::size_t kCacheBytes = 24u << 20;
  // `share` (0 .. 1) of that, where several typesetters work side by side.
  explicit LabelTypesetter(double share = 1.0);
  // `text` into `width` points, starting at `points`, shrinking down to
  // `floor` (0: kSmallestShare of `points`).
  const FittedText& fit_text(const std::string& text, double points, bool bold, int max_lines, double width,
                             double floor = 0);
  // The lines as drawn, top to bottom, in a box of `box` points: all at the
  // largest share of their sizes that fits (none below its floor); where
  // they do not fit even at their floors, the lines that may be shortened
  // are, from the last one up: first to one line, then left out.
  std::vector<FittedText> fit_label(const std::vector<LabelText>& lines, QSizeF box);
  // Whether the last fit_label cut or left out text to fit.
  bool shortened() const { return shortened_; }
  TextMeasure& measure() { return measure_; }
  // label_font's result, kept per size.
  const QFont& font(double points, bool bold);
  // A fitted line as a device of `scale` units to the point draws it;
  // `fallback` shapes what the label font can not.
  // `slot` is where the line is drawn on its label (its number from the
  // top): the label before mostly drew the same line there.
  const detail::ShapedText& shaped(const std::string& line, double points, bool bold, double scale,
                                   detail::ShapedTextCache& fallback, std::optional<std::size_t> slot = {});

 private:
  FittedText fit_uncached(const std::string& text, double points, bool bold, int max_lines, double width, double floor);
  // The lines' height at `steps` fiftieths of their sizes, each line taking
  // up to `limits_[i]` lines (0: left out).
  double height_at(const std::vector<LabelText>& lines, int steps, double box_width);
  bool shortened_{false};
  std::vector<int> limits_;
  // `text` on one line, when it fits at `points` as it is; valid until
  // the next call.
  std::optional<std::string_view> as_is(const std::string& text, double points, bool bold, double width);
  TextMeasure measure_;
  detail::RecentMap<FittedText> fits_;
  FittedText as_is_;
  std::string whole_;
  std::vector<std::string> wholes_;  // a label's lines as one line each, where they are not already
  std::vector<double> ems_;
  std::vector<std::pair<std::pair<double, bool>, QFont>> fonts_;
  detail::RecentMap<detail::ShapedText, detail::ShapedTextCache::EntryBytes> shaped_;
  // Lines shaped once, by a hash of their key.
  std::vector<std::size_t> seen_ = std::vector<std::size_t>(1 << 14);
  detail::ShapedText once_;
  // The line each slot drew last, from shaped_ while its rotations stay.
  struct Drawn {
    std::string key;
    const detail::ShapedText* shaped{nullptr};
    std::size_t rotations{0};
  };
  std::vector<Drawn> drawn_;
  // A label's lines' widths in ems, by their place on the label.
  struct Measured {
    std::string text;
    bool bold{false};
    double ems{0};
  };
  std::vector<Measured> measured_;
  std::string key_;
};

// Paints fitted lines from `top_left` (device units) down, `scale` device
// units to the point, shaped through `cache` (which belongs to the device).
// `repeats`: the lines come back on the next label at the same places.
void draw_label(detail::PageCanvas& canvas, detail::ShapedTextCache& cache, LabelTypesetter& typesetter,
                QPointF top_left, double scale, const std::vector<FittedText>& lines, bool repeats = true);
// Lines' height in points.
double fitted_height(const std::vector<FittedText>& lines);

}  // namespace host::report
