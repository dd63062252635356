#include "host/report/engine/shaped_text.h"

#include <QFontMetricsF>
#include <QRawFont>
#include <QTextLayout>

#include <cstring>

namespace host::report::detail {
namespace {
// A month of a large hospital has fewer distinct cell texts than this in
// all but its free-text columns; past it the cache starts again.
constexpr std::size_t kMaxEntries = 50000;
}  // namespace

const ShapedTextCache::Shaped& ShapedTextCache::get(int slot, std::string_view key, const QFont& font,
                                                    double max_width, const std::function<QString()>& text) {
  key_.resize(sizeof slot);
  std::memcpy(key_.data(), &slot, sizeof slot);
  key_.append(key);
  if (const auto found = entries_.find(key_); found != entries_.end()) return found->second;
  if (entries_.size() >= kMaxEntries) entries_.clear();

  QString shown = text();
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
    // Which character each glyph shows, for a PDF's text to be found and
    // copied; ligatures and the like are shown by their first character.
    const auto characters = shown.toUcs4();
    if (!shaped.runs.isEmpty()) {
      const QRawFont raw = shaped.runs.front().rawFont();
      for (const auto code : characters) {
        const auto c = static_cast<char32_t>(code);
        const auto indexes = raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
        if (!indexes.isEmpty()) shaped.characters.emplace_back(indexes.front(), c);
      }
    }
  }
  return entries_.emplace(key_, std::move(shaped)).first->second;
}

void ShapedTextCache::draw(PageCanvas& canvas, const Shaped& shaped, const QRectF& box, Qt::Alignment align) {
  double x = box.left();
  if (align & Qt::AlignRight) x = box.right() - shaped.width;
  else if (align & Qt::AlignHCenter) x = box.left() + (box.width() - shaped.width) / 2;
  const QPointF origin(x, box.top() + (box.height() - shaped.height) / 2);
  canvas.draw_text(shaped, origin);
}

}  // namespace host::report::detail
