#include "host/report/pages/shaped_text.h"

#include <QFontMetricsF>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cstring>

namespace host::report::detail {
namespace {
// A month of a large hospital has fewer distinct cell texts than this in
// all but its free-text columns; past it the cache starts again.
constexpr std::size_t kMaxEntries = 20000;

QList<QGlyphRun> shape_line(const QString& text, const QFont& font, QPaintDevice* device) {
  QTextLayout layout(text, font, device);
  QTextOption option;
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  return layout.glyphRuns();
}

}  // namespace

// A ligature draws several characters with one glyph ("fi" in "fibras"),
// which no single character maps to: without its own entry the PDF's text
// would lose those characters. The usual Latin ligatures are shaped alone
// to learn their glyphs.
void ShapedTextCache::map_ligatures(Shaped& shaped, const QString& shown, const QFont& font) const {
  const auto mapped = [&shaped](quint32 glyph) {
    return std::any_of(shaped.characters.begin(), shaped.characters.end(),
                       [glyph](const auto& entry) { return entry.first == glyph; });
  };
  static const char* const kLigatures[] = {"ffi", "ffl", "ff", "fi", "fl"};
  for (const auto& run : shaped.runs) {
    for (const auto glyph : run.glyphIndexes()) {
      if (mapped(glyph)) continue;
      for (const char* sequence : kLigatures) {
        const auto text = QString::fromLatin1(sequence);
        if (!shown.contains(text)) continue;
        const auto runs = shape_line(text, font, device_);
        if (runs.size() == 1 && runs.front().glyphIndexes() == QList<quint32>{glyph}) {
          const auto ucs4 = text.toUcs4();
          shaped.characters.emplace_back(glyph, std::u32string(ucs4.begin(), ucs4.end()));
          break;
        }
      }
    }
  }
}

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

ShapedTextCache::Shaped ShapedTextCache::shape(const QFont& font, double max_width, QString shown) const {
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
    const auto characters = shown.toUcs4();
    if (!shaped.runs.isEmpty()) {
      const QRawFont raw = shaped.runs.front().rawFont();
      for (const auto code : characters) {
        const auto c = static_cast<char32_t>(code);
        const auto indexes = raw.glyphIndexesForString(QString::fromUcs4(&c, 1));
        if (!indexes.isEmpty()) shaped.characters.emplace_back(indexes.front(), std::u32string(1, c));
      }
      map_ligatures(shaped, shown, font);
    }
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
