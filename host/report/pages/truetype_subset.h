#pragma once
// A TrueType font reduced to the glyphs a document uses, for embedding in
// a PDF. Glyph numbers stay as they are (unused glyphs become empty), so the
// PDF can name glyphs by their number in the font (Identity mapping);
// composite glyphs bring the glyphs they are built from.
#include <QRawFont>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace host::report::detail {

struct FontFacts {
  int units_per_em{1000};
  int ascent{0}, descent{0};  // font units, descent negative
  int x_min{0}, y_min{0}, x_max{0}, y_max{0};
};

// nullopt when the font has no TrueType outlines to embed.
std::optional<FontFacts> font_facts(const QRawFont& font);
// The advance of every glyph in font units, by glyph number.
std::vector<int> glyph_advances(const QRawFont& font);
// The font file holding `glyphs` (and glyph 0); empty when it can not be
// built.
std::string subset_font(const QRawFont& font, const std::set<std::uint32_t>& glyphs);

}  // namespace host::report::detail
