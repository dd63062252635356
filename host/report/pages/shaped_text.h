#pragma once
// Texts shaped once and drawn as glyph runs from then on. Shaping (the
// font's layout of a text) is most of what drawing a text costs, and a
// report repeats its texts: diets, dates, times, routes, volumes, group
// lines. Entries are per device resolution (the layout that owns the cache
// paints on one device) and bounded in bytes: the texts drawn lately are
// kept, the others let go.
#include <QFont>
#include <QRectF>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "host/report/pages/page_canvas.h"
#include "host/report/pages/recent_map.h"

class QPaintDevice;

namespace host::report::detail {

class ShapedTextCache {
 public:
  // `one_form_canvas`: see PageGeometry. `max_bytes` bounds both
  // generations together; 0 takes the bound for the kind of canvas.
  explicit ShapedTextCache(QPaintDevice* device, bool one_form_canvas = false, std::size_t max_bytes = 0);

  using Shaped = ShapedText;

  // The entry under `slot` and `key`; on a miss `text()` gives the text,
  // shaped in `font` and elided to `max_width` (no eliding when <= 0). A
  // slot stands for one font and one width: the caller's to keep apart.
  // Valid until the cache has taken in about half its bound again.
  template <typename MakeText>
  const Shaped& get(int slot, std::string_view key, const QFont& font, double max_width, MakeText&& text) {
    if (const Shaped* found = find(slot, key)) return *found;
    return add(font, max_width, text());
  }
  // A text that will hardly come again (a patient's group line, a page
  // number): shaped, not kept; valid until the next call.
  const Shaped& shape_once(const QFont& font, double max_width, const QString& text);

  // A line that hardly comes again whole but whose words do (a group line
  // is a fixed prefix and fields, a continued group the same line and
  // " (continuação)"): drawn in `box` as `draw` would, word by word from
  // the entries under `slot`, each word shaped once. False, and nothing
  // drawn, where the line must be shaped whole: wider than `max_width`
  // (> 0) so it is elided, or right-to-left text, whose words run the
  // other way.
  bool draw_words(PageCanvas& canvas, int slot, const QFont& font, double max_width, std::string_view text,
                  const QRectF& box, Qt::Alignment align);

  // Drawn in `box` as QPainter::drawText would: vertically centred, on one
  // line, aligned left, centre or right.
  static void draw(PageCanvas& canvas, const Shaped& shaped, const QRectF& box, Qt::Alignment align);

  // What an entry holds, roughly, in bytes: the cost of a RecentMap of
  // shaped texts.
  struct EntryBytes {
    std::size_t operator()(std::string_view key, const Shaped& shaped) const;
  };

 private:
  // The entry under `slot` and `key` when there is one; else nullptr, with
  // the key kept for add().
  const Shaped* find(int slot, std::string_view key);
  const Shaped& add(const QFont& font, double max_width, const QString& text);
  Shaped shape(const QFont& font, double max_width, const QString& text) const;
  QPaintDevice* device_;
  bool one_form_canvas_;
  // Each generation takes half the bound.
  RecentMap<Shaped, EntryBytes> entries_;
  std::string key_;
  Shaped once_;
  std::vector<const Shaped*> words_;
};

}  // namespace host::report::detail
