#pragma once
// One face of the labels' font for HarfBuzz, its tables read through Qt
// (which found the font file), shaping texts from the pieces they share.
//
// A label's lines are mostly fixed words and fields that repeat ("Controle
// " and digits, a date, a time), while the line as a whole hardly comes
// again (every label has a number of its own). So a text is cut where an
// ASCII space ends or a digit begins or ends, each piece is shaped once,
// and the line is the pieces side by side. That is exact only where
// nothing in the font acts across a cut (a kerning pair such as "L1"), so
// a cut is taken only where HarfBuzz shows it safe: the piece after it
// begins clear of HarfBuzz's unsafe-to-concat mark when shaped alone, and
// the piece before it, shaped with the next character, shapes as alone and
// leaves that character clear of the mark. Where a cut is unsafe, or the
// text is not in a script the default shaper takes left to right, the text
// is shaped whole, as before.
#include <hb.h>

#include <QByteArray>
#include <QFontMetricsF>
#include <QImage>
#include <QRawFont>

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/report/pages/page_canvas.h"
#include "host/report/pages/recent_map.h"

namespace host::report::detail {

class LabelFace {
 public:
  // `share`: of the bounds of its caches of widths and pieces (0 .. 1),
  // where several faces of one font work side by side.
  explicit LabelFace(bool bold, double share = 1.0);
  ~LabelFace();
  LabelFace(const LabelFace&) = delete;
  LabelFace& operator=(const LabelFace&) = delete;

  // Width in ems: advances scale with the size (no hinting), so each text
  // is measured once whatever sizes a fit tries. A text with characters
  // the face lacks is measured as Qt draws it (with a fallback font).
  double width(std::string_view text);
  // `text` as glyphs placed at `pixels` to the em; nullopt where the face
  // lacks a character or the text is not left to right (Qt draws those).
  std::optional<ShapedText> shape(std::string_view text, double pixels);

 private:
  struct Glyph {
    std::uint32_t glyph{0};
    std::uint32_t cluster{0};  // byte offset of its characters in the text
    std::int32_t advance{0}, x_offset{0}, y_offset{0};
  };
  // A piece shaped alone, and whether it may be followed by each ASCII
  // character (-1 not known yet, 0 no, 1 yes).
  struct Piece {
    std::vector<Glyph> glyphs;
    bool starts_clear{false};
    std::array<std::int8_t, 128> joins{};
  };

  // The text's glyphs in `glyphs_`, as HarfBuzz shapes the whole text;
  // false when the text runs right to left.
  bool glyphs_of(std::string_view text);
  bool from_pieces(std::string_view text, const hb_segment_properties_t& properties);
  Piece* piece(std::string_view text, const hb_segment_properties_t& properties);
  bool joins(Piece& piece, std::string_view text, char next, const hb_segment_properties_t& properties);
  void shape_whole();
  // Shapes into `buffer` with the unsafe-to-concat marks.
  void shape_marked(std::string_view text, const hb_segment_properties_t& properties);
  double fallback_width(std::string_view text);
  const QRawFont& sized(double pixels);
  static hb_blob_t* table(hb_face_t*, hb_tag_t tag, void* self);

  bool bold_;
  QRawFont raw_;
  std::map<hb_tag_t, QByteArray> tables_;
  hb_face_t* face_{nullptr};
  hb_font_t* font_hb_{nullptr};
  hb_buffer_t* buffer_{nullptr};  // whole texts
  hb_buffer_t* marked_{nullptr};  // pieces, with the unsafe-to-concat marks
  unsigned units_per_em_{1000};

  RecentMap<double> widths_;
  RecentMap<Piece> pieces_;
  std::string piece_key_, joined_;
  // The last text shaped: a fit measures a label's own line and its
  // drawing shapes it next.
  std::string glyphs_text_;
  bool glyphs_valid_{false}, glyphs_ltr_{false};
  std::vector<Glyph> glyphs_;

  std::vector<std::pair<double, QRawFont>> sized_;
  QImage reference_;
  std::optional<QFontMetricsF> fallback_;
};

}  // namespace host::report::detail
