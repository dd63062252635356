#include "host/report/pages/shaped_text.h"

#include "host/report/pages/glyph_clusters.h"

#include <QFontMetricsF>
#include <QRawFont>
#include <QTextLayout>

#include <cstring>

namespace host::report::detail {
namespace {
// A month of a large hospital has fewer distinct cell texts than this in
// all but its free-text columns; past it the cache starts again.
constexpr std::size_t kMaxEntries = 20000;

// Paged outputs show a cell on one line: a line break or a tab inside a
// name is a space there, not nothing or a wide gap.
QString one_line(QString text) {
  for (auto& c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7f || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
      c = QLatin1Char(' ');
    }
  }
  return text;
}

}  // namespace

const ShapedTextCache::Shaped& ShapedTextCache::get(int slot, std::string_view key, const QFont& font,
                                                    double max_width, const std::function<QString()>& text) {
  key_.resize(sizeof slot);
  std::memcpy(key_.data(), &slot, sizeof slot);
  key_.append(key);
  if (const auto found = entries_.find(key_); found != entries_.end()) return found->second;
  if (entries_.size() >= kMaxEntries) entries_.clear();
  return entries_.emplace(key_, shape(font, max_width, text())).first->second;
}

const ShapedTextCache::Shaped& ShapedTextCache::shape_once(const QFont& font, double max_width, const QString& text) {
  once_ = shape(font, max_width, text);
  return once_;
}

ShapedTextCache::Shaped ShapedTextCache::shape(const QFont& font, double max_width, const QString& text) const {
  QString shown = one_line(text);
  if (max_width > 0) {
    const QFontMetricsF metrics(font, device_);
    if (metrics.horizontalAdvance(shown) > max_width) shown = metrics.elidedText(shown, Qt::ElideRight, max_width);
  }
  QTextLayout layout(shown, font, device_);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  layout.endLayout();
  Shaped shaped;
  if (line.isValid()) {
    shaped.runs = layout.glyphRuns();
    shaped.width = line.naturalTextWidth();
    shaped.height = line.ascent() + line.descent();
    // Which characters each glyph shows, for a PDF's text to be found and
    // copied.
    shaped.clusters = glyph_clusters(layout, shown, shaped.runs);
  }
  return shaped;
}

void ShapedTextCache::draw(PageCanvas& canvas, const Shaped& shaped, const QRectF& box, Qt::Alignment align) {
  double x = box.left();
  if (align & Qt::AlignRight) x = box.right() - shaped.width;
  else if (align & Qt::AlignHCenter) x = box.left() + (box.width() - shaped.width) / 2;
  const QPointF origin(x, box.top() + (box.height() - shaped.height) / 2);
  canvas.draw_text(shaped, origin);
}

}  // namespace host::report::detail
