#include "host/report/pages/shaped_text.h"

#include "host/report/pages/glyph_clusters.h"

#include <QFontMetricsF>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <cstring>

namespace host::report::detail {
namespace {
// Both generations together. A PDF's texts keep only their operators, and
// the few hundred texts a report repeats on every page (cells, words of
// its group lines) fit many times over, while the texts met once (names,
// codes, sums) go again. Texts painted with their glyphs (images, a
// printer) keep them: about as many texts as a month's distinct cells.
constexpr std::size_t kMaxFormBytes = 4u << 20;
constexpr std::size_t kMaxGlyphBytes = 24u << 20;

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

ShapedTextCache::ShapedTextCache(QPaintDevice* device, bool one_form_canvas, std::size_t max_bytes)
    : device_(device),
      one_form_canvas_(one_form_canvas),
      entries_((max_bytes > 0     ? max_bytes
                : one_form_canvas ? kMaxFormBytes
                                  : kMaxGlyphBytes) /
               2) {}

// What an entry holds, roughly: the map's node and key, Qt's glyph runs
// (glyph numbers and positions), the characters of each glyph and the
// canvas's own form of it (about 5 bytes a glyph), or that form alone.
std::size_t ShapedTextCache::EntryBytes::operator()(std::string_view key, const Shaped& shaped) const {
  std::size_t bytes = 160 + key.size();
  if (shaped.glyphs_go_with_form) {
    for (const auto& run : shaped.runs) bytes += 48 + static_cast<std::size_t>(run.glyphIndexes().size()) * 5;
    return bytes;
  }
  for (const auto& run : shaped.runs) bytes += 224 + static_cast<std::size_t>(run.glyphIndexes().size()) * 28;
  for (const auto& clusters : shaped.clusters) bytes += 24 + clusters.size() * sizeof(GlyphCluster);
  return bytes;
}

const ShapedTextCache::Shaped* ShapedTextCache::find(int slot, std::string_view key) {
  key_.resize(sizeof slot);
  std::memcpy(key_.data(), &slot, sizeof slot);
  key_.append(key);
  return entries_.find(key_);
}

const ShapedTextCache::Shaped& ShapedTextCache::add(const QFont& font, double max_width, const QString& text) {
  return entries_.insert(key_, shape(font, max_width, text));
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
  shaped.glyphs_go_with_form = one_form_canvas_;
  return shaped;
}

namespace {

bool right_to_left(std::string_view text) {
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return false;
  const auto ucs4 = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())).toUcs4();
  return std::any_of(ucs4.begin(), ucs4.end(), [](char32_t c) {
    const auto direction = QChar::direction(c);
    return direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirRLE ||
           direction == QChar::DirRLO || direction == QChar::DirRLI;
  });
}

}  // namespace

bool ShapedTextCache::draw_words(PageCanvas& canvas, int slot, const QFont& font, double max_width,
                                 std::string_view text, const QRectF& box, Qt::Alignment align) {
  if (right_to_left(text)) return false;
  // The line's words stay put while it is drawn: each is in the newer
  // generation once asked for, and the generations move on after the line.
  entries_.hold(true);
  const struct Release {
    RecentMap<Shaped, EntryBytes>& entries;
    ~Release() { entries.hold(false); }
  } release{entries_};
  const auto shape_word = [&](std::string_view word) -> const Shaped& {
    return get(slot, word, font, 0,
               [word] { return QString::fromUtf8(word.data(), static_cast<qsizetype>(word.size())); });
  };
  const Shaped& space = shape_word(" ");
  words_.clear();
  double width = 0;
  for (std::size_t from = 0;;) {
    const auto to = text.find(' ', from);
    const auto word = text.substr(from, to == std::string_view::npos ? std::string_view::npos : to - from);
    if (!word.empty()) {
      words_.push_back(&shape_word(word));
      width += words_.back()->width;
    }
    if (to == std::string_view::npos) break;
    words_.push_back(&space);
    width += space.width;
    from = to + 1;
  }
  if (max_width > 0 && width > max_width) return false;
  double x = box.left();
  if (align & Qt::AlignRight)
    x = box.right() - width;
  else if (align & Qt::AlignHCenter)
    x = box.left() + (box.width() - width) / 2;
  for (const Shaped* word : words_) {
    if (word != &space && !word->blank()) {
      canvas.draw_text(*word, QPointF(x, box.top() + (box.height() - word->height) / 2));
    }
    x += word->width;
  }
  return true;
}

void ShapedTextCache::draw(PageCanvas& canvas, const Shaped& shaped, const QRectF& box, Qt::Alignment align) {
  double x = box.left();
  if (align & Qt::AlignRight)
    x = box.right() - shaped.width;
  else if (align & Qt::AlignHCenter)
    x = box.left() + (box.width() - shaped.width) / 2;
  const QPointF origin(x, box.top() + (box.height() - shaped.height) / 2);
  canvas.draw_text(shaped, origin);
}

}  // namespace host::report::detail
