#pragma once
// One label drawn into its rectangle. Every line keeps inside the label: a
// text too long for its width wraps (up to its line count), then shrinks,
// and only at the smallest size ends in "…"; lines that together are too
// tall for the label shrink together first.
#include <QFont>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

class QPaintDevice;

namespace host::report {
namespace detail {
class PageCanvas;
class ShapedTextCache;
}  // namespace detail

struct LabelText {
  std::string text;
  double points{9.0};
  bool bold{false};
  int max_lines{1};
};

struct FittedText {
  QFont font;
  QStringList lines;  // each within the width
  double line_height{0};  // device units
};

// Smallest size a line may shrink to, as a share of its own size.
constexpr double kSmallestShare = 0.6;

// Fits `text` into `width` device units of `device`, starting at `points`.
FittedText fit_text(const QString& text, double points, bool bold, int max_lines, double width,
                    QPaintDevice* device);

// The lines as drawn, top to bottom; `box` in device units of `device`.
std::vector<FittedText> fit_label(const std::vector<LabelText>& lines, const QRectF& box, QPaintDevice* device);
// Shaped through `cache`, whose device is the one `box` is measured on.
void draw_label(detail::PageCanvas& canvas, detail::ShapedTextCache& cache, QPaintDevice* device, const QRectF& box,
                const std::vector<LabelText>& lines);

QFont label_font(double points, bool bold);

}  // namespace host::report
