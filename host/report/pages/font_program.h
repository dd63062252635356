#pragma once
// One face of a font as a PDF embeds it: its metrics, the advance of any
// glyph, and the font file cut down to the glyphs a document uses. The
// face is read through the tables Qt found for it, so a face inside a
// collection (the CJK fonts) and one with PostScript outlines (CFF) work as
// a single TrueType file does. Glyph numbers stay as they are in the full
// face, so a PDF names glyphs by their number (Identity mapping). A
// program holds copies of the tables it needs and nothing of Qt's, so it
// may be opened on one thread and used on another, and read from several.
#include <QRawFont>

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace host::report::detail {

struct FontFacts {
  int units_per_em{1000};
  int ascent{0}, descent{0};  // font units, descent negative
  int x_min{0}, y_min{0}, x_max{0}, y_max{0};
  int weight_class{400};            // as the face itself says (OS/2)
  bool postscript_outlines{false};  // CFF, embedded as an OpenType font
};

class FontProgram {
 public:
  // nullopt when `raw` has no outlines to embed (Qt's stand-in for text no
  // installed font covers has no tables at all).
  static std::optional<FontProgram> open(const QRawFont& raw);
  ~FontProgram();
  FontProgram(FontProgram&&) noexcept;
  FontProgram& operator=(FontProgram&&) noexcept;

  const FontFacts& facts() const { return facts_; }
  std::uint32_t glyph_count() const { return glyph_count_; }
  // In font units.
  int advance(std::uint32_t glyph) const;
  // The font file holding `glyphs` (glyph 0, the missing-glyph box, always
  // with its outline); empty when it can not be built.
  std::string subset(const std::set<std::uint32_t>& glyphs) const;

 private:
  struct Face;
  explicit FontProgram(std::unique_ptr<Face> face);
  std::unique_ptr<Face> face_;
  FontFacts facts_;
  std::uint32_t glyph_count_{0};
};

}  // namespace host::report::detail
