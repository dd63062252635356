/*
 * Turns a line of label text into glyphs with HarfBuzz, giving its width in ems or its glyphs
 * placed at a pixel size. Both `width` and `shape` go through `glyphs_of`, which puts the line
 * together from cached pieces or, when a cut fails its checks, shapes it whole. Either path leaves
 * its result in `glyphs_`, in font units, so a size is applied last and the caches serve every
 * size. Buffers, caches and the last text are scratch state shared by the methods, so even a
 * measurement changes the object and one object serves one thread at a time.
 */
#include "host/report/pages/label_face.h"

#include <QGlyphRun>
#include <QString>

#include <algorithm>
#include <cstring>

#include "host/report/pages/label_layout.h"

namespace host::report::detail {
namespace {

// Texts measured, and pieces shaped, kept in each generation.
constexpr std::size_t kRecentWidths = 10000;
constexpr std::size_t kRecentPieces = 4000;
// Qt's measure of what the face lacks, at a fixed resolution.
constexpr int kReferenceDpm = 47244;  // 1200 dpi
// A large size for measuring, divided out again in `fallback_width` to leave ems.
constexpr double kReferencePoints = 100.0;
constexpr hb_glyph_flags_t kUnsafe =
    static_cast<hb_glyph_flags_t>(HB_GLYPH_FLAG_UNSAFE_TO_BREAK | HB_GLYPH_FLAG_UNSAFE_TO_CONCAT);

bool is_ascii(unsigned char c) { return c < 0x80; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Where a text may be cut into pieces: between two ASCII characters, after
// a space (before the next word) or where a digit begins or ends.
bool cut_before(std::string_view text, std::size_t at) {
  const char before = text[at - 1], after = text[at];
  // Bytes from 0x80 up belong to a multibyte UTF-8 character, so no cut splits one, nor parts a
  // digit from a combining mark after it.
  if (!is_ascii(static_cast<unsigned char>(before)) || !is_ascii(static_cast<unsigned char>(after))) return false;
  // Spaces stay with the word before them and a digit stands alone: "No 12 kg" gives "No ", "1",
  // "2", " " and "kg". `at` must lie inside the text, from 1 to its size less one.
  if (before == ' ') return after != ' ';
  return is_digit(before) || is_digit(after);
}

// Scripts the default shaper takes character by character, whose cuts at
// ASCII spaces and digits the marks can vouch for.
bool cuttable(const hb_segment_properties_t& properties) {
  if (properties.direction != HB_DIRECTION_LTR) return false;
  switch (properties.script) {
    case HB_SCRIPT_LATIN:
    case HB_SCRIPT_COMMON:
    case HB_SCRIPT_INHERITED:
    // HarfBuzz guesses no script for a text of digits and punctuation alone, which is left as
    // invalid.
    case HB_SCRIPT_INVALID:
    case HB_SCRIPT_GREEK:
    case HB_SCRIPT_CYRILLIC:
      return true;
    default:
      return false;
  }
}

std::u32string characters_of(std::string_view part) {
  if (std::all_of(part.begin(), part.end(), [](char c) { return is_ascii(static_cast<unsigned char>(c)); })) {
    return std::u32string(part.begin(), part.end());
  }
  const auto ucs4 = QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size())).toUcs4();
  return std::u32string(ucs4.begin(), ucs4.end());
}

}  // namespace

LabelFace::LabelFace(bool bold, double share)
    : bold_(bold),
      raw_(QRawFont::fromFont(host::report::label_font(12, bold))),
      widths_(shared_bound(kRecentWidths, share)),
      pieces_(shared_bound(kRecentPieces, share)),
      reference_(1, 1, QImage::Format_RGB32) {
  reference_.setDotsPerMeterX(kReferenceDpm);
  reference_.setDotsPerMeterY(kReferenceDpm);
  // HarfBuzz asks for tables through this pointer later on, so the object must stay at its
  // address.
  face_ = hb_face_create_for_tables(&LabelFace::table, this, nullptr);
  units_per_em_ = std::max(1u, hb_face_get_upem(face_));
  font_hb_ = hb_font_create(face_);
  buffer_ = hb_buffer_create();
  marked_ = hb_buffer_create();
}

// The blobs HarfBuzz holds point into `tables_`, which as a member is destroyed after this body
// has released the face.
LabelFace::~LabelFace() {
  hb_buffer_destroy(marked_);
  hb_buffer_destroy(buffer_);
  hb_font_destroy(font_hb_);
  hb_face_destroy(face_);
}

double LabelFace::width(std::string_view text) {
  if (const double* found = widths_.find(text)) return *found;
  glyphs_of(text);
  long advance = 0;
  for (const auto& glyph : glyphs_) {
    // One missing glyph sends the whole text to Qt, as this face has no advance for it. That
    // result is cached like any other.
    if (glyph.glyph == 0 || !raw_.isValid()) return widths_.insert(text, fallback_width(text));
    advance += glyph.advance;
  }
  return widths_.insert(text, static_cast<double>(advance) / units_per_em_);
}

std::optional<ShapedText> LabelFace::shape(std::string_view text, double pixels) {
  if (!raw_.isValid()) return std::nullopt;
  // Right-to-left text is left to Qt's layout, which orders its runs.
  if (!glyphs_of(text)) return std::nullopt;
  const QRawFont& raw = sized(pixels);
  // Pixels per font unit: 20 pixels at 1000 units to the em make 0.02, so an advance of 600 moves
  // the pen 12 pixels.
  const double unit = pixels / units_per_em_;
  const double ascent = raw.ascent();
  QList<quint32> glyphs;
  QList<QPointF> points;
  std::vector<GlyphCluster> clusters;
  glyphs.reserve(static_cast<qsizetype>(glyphs_.size()));
  points.reserve(static_cast<qsizetype>(glyphs_.size()));
  clusters.reserve(glyphs_.size());
  long pen = 0;
  const auto count = glyphs_.size();
  for (std::size_t i = 0; i < count; ++i) {
    const auto& glyph = glyphs_[i];
    if (glyph.glyph == 0) return std::nullopt;
    glyphs.append(glyph.glyph);
    // HarfBuzz's y grows upwards and Qt's downwards, so the offset is taken from the baseline,
    // which lies `ascent` below the top.
    points.append(QPointF((pen + glyph.x_offset) * unit, ascent - glyph.y_offset * unit));
    pen += glyph.advance;
    // Glyphs of one cluster show its characters together (up to the
    // next cluster), for a PDF's text to be found and copied.
    if (i > 0 && glyph.cluster == glyphs_[i - 1].cluster) {
      ++clusters.back().count;
      continue;
    }
    // Clusters ascend in left-to-right text, so the characters end where the next different
    // cluster starts. If "office" is shaped with an "ffi" ligature, the clusters are 0, 1, 4, 5
    // and the second glyph takes bytes 1 to 3.
    std::size_t end = text.size();
    for (std::size_t next = i + 1; next < count; ++next) {
      if (glyphs_[next].cluster != glyph.cluster) {
        end = glyphs_[next].cluster;
        break;
      }
    }
    clusters.push_back(
        {static_cast<std::uint32_t>(i), 1, characters_of(text.substr(glyph.cluster, end - glyph.cluster))});
  }
  ShapedText shaped;
  shaped.clusters.push_back(std::move(clusters));
  QGlyphRun run;
  run.setRawFont(raw);
  run.setGlyphIndexes(glyphs);
  run.setPositions(points);
  shaped.runs.append(run);
  shaped.width = pen * unit;
  shaped.height = raw.ascent() + raw.descent();
  return shaped;
}

bool LabelFace::glyphs_of(std::string_view text) {
  if (glyphs_valid_ && glyphs_text_ == text) return glyphs_ltr_;
  // Lowered while `glyphs_` is refilled, so an exception on the way can not leave the old text
  // paired with half-built glyphs.
  glyphs_valid_ = false;
  hb_buffer_clear_contents(buffer_);
  hb_buffer_add_utf8(buffer_, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  hb_buffer_guess_segment_properties(buffer_);
  hb_segment_properties_t properties;
  hb_buffer_get_segment_properties(buffer_, &properties);
  // `from_pieces` works in `marked_` and leaves `buffer_` alone, so after a refusal the text is
  // still there to be shaped whole, and the partial `glyphs_` is overwritten.
  if (!cuttable(properties) || !from_pieces(text, properties)) shape_whole();
  glyphs_text_.assign(text);
  glyphs_ltr_ = properties.direction == HB_DIRECTION_LTR;
  glyphs_valid_ = true;
  return glyphs_ltr_;
}

void LabelFace::shape_whole() {
  // `buffer_` holds the text, its properties guessed.
  hb_shape(font_hb_, buffer_, nullptr, 0);
  unsigned count = 0;
  // After shaping, `codepoint` holds a glyph number, and `cluster` a byte offset because the text
  // was added as UTF-8.
  const auto* info = hb_buffer_get_glyph_infos(buffer_, &count);
  const auto* positions = hb_buffer_get_glyph_positions(buffer_, &count);
  glyphs_.resize(count);
  for (unsigned i = 0; i < count; ++i) {
    glyphs_[i] = {info[i].codepoint, info[i].cluster, positions[i].x_advance, positions[i].x_offset,
                  positions[i].y_offset};
  }
}

bool LabelFace::from_pieces(std::string_view text, const hb_segment_properties_t& properties) {
  glyphs_.clear();
  std::size_t start = 0;
  for (std::size_t at = 1; at <= text.size(); ++at) {
    if (at < text.size() && !cut_before(text, at)) continue;
    if (start == 0 && at == text.size()) return false;  // no cut: the text is its only piece
    const auto part = text.substr(start, at - start);
    // Valid until the next piece is looked up.
    Piece* found = piece(part, properties);
    // The first piece has nothing before it, so its start needs no check.
    if (found == nullptr || (start > 0 && !found->starts_clear)) return false;
    for (auto glyph : found->glyphs) {
      // From an offset in the piece to one in the text: in "No 12" the piece "1" starts at 3, so
      // its cluster 0 becomes 3.
      glyph.cluster += static_cast<std::uint32_t>(start);
      glyphs_.push_back(glyph);
    }
    // `cut_before` allowed this cut, so `text[at]` is ASCII and fits the 128 entries of `joins`.
    if (at < text.size() && !joins(*found, part, text[at], properties)) return false;
    start = at;
  }
  // An empty text skips the loop and arrives here with no glyphs.
  return true;
}

LabelFace::Piece* LabelFace::piece(std::string_view text, const hb_segment_properties_t& properties) {
  // The key is a prefix of fixed length (script, direction, language) and then the text, as the
  // same characters may shape differently under other properties. HarfBuzz keeps one pointer per
  // language, so its address identifies it.
  piece_key_.clear();
  const std::uint32_t numbers[] = {static_cast<std::uint32_t>(properties.script),
                                   static_cast<std::uint32_t>(properties.direction)};
  piece_key_.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
  const auto language = reinterpret_cast<std::uintptr_t>(properties.language);
  piece_key_.append(reinterpret_cast<const char*>(&language), sizeof language);
  piece_key_.append(text);
  if (Piece* found = pieces_.find(piece_key_)) return found;
  shape_marked(text, properties);
  unsigned count = 0;
  const auto* info = hb_buffer_get_glyph_infos(marked_, &count);
  const auto* positions = hb_buffer_get_glyph_positions(marked_, &count);
  if (count == 0) return nullptr;
  Piece made;
  // The array starts as zeros, which would read as a known "no" and refuse every cut.
  made.joins.fill(-1);
  made.starts_clear = (hb_glyph_info_get_glyph_flags(&info[0]) & kUnsafe) == 0;
  made.glyphs.reserve(count);
  for (unsigned i = 0; i < count; ++i) {
    made.glyphs.push_back(
        {info[i].codepoint, info[i].cluster, positions[i].x_advance, positions[i].x_offset, positions[i].y_offset});
  }
  return &pieces_.insert(piece_key_, std::move(made));
}

bool LabelFace::joins(Piece& piece, std::string_view text, char next, const hb_segment_properties_t& properties) {
  auto& known = piece.joins[static_cast<unsigned char>(next)];
  if (known >= 0) return known == 1;
  // The piece and the next character: the piece's own glyphs unchanged,
  // and the character clear of the marks, so nothing that follows changes
  // the piece nor the piece what follows.
  joined_.assign(text);
  joined_.push_back(next);
  shape_marked(joined_, properties);
  unsigned count = 0;
  const auto* info = hb_buffer_get_glyph_infos(marked_, &count);
  const auto* positions = hb_buffer_get_glyph_positions(marked_, &count);
  const auto& alone = piece.glyphs;
  // At least one glyph must be left for the next character; a ligature that swallows it fails here
  // or in the comparison below.
  bool same = count > alone.size();
  for (std::size_t i = 0; same && i < alone.size(); ++i) {
    same = info[i].codepoint == alone[i].glyph && info[i].cluster == alone[i].cluster &&
           positions[i].x_advance == alone[i].advance && positions[i].x_offset == alone[i].x_offset &&
           positions[i].y_offset == alone[i].y_offset;
  }
  if (same) {
    const auto& after = info[alone.size()];
    same = after.cluster == text.size() && (hb_glyph_info_get_glyph_flags(&after) & kUnsafe) == 0;
  }
  // Kept in the cached piece, so each pair of piece and next character is shaped once while the
  // piece stays cached.
  known = same ? 1 : 0;
  return same;
}

void LabelFace::shape_marked(std::string_view text, const hb_segment_properties_t& properties) {
  hb_buffer_clear_contents(marked_);
  hb_buffer_set_flags(marked_, HB_BUFFER_FLAG_PRODUCE_UNSAFE_TO_CONCAT);
  // The line's properties are given, not guessed, since a piece such as "1" tells no script. They
  // are set after the clearing, which resets them.
  hb_buffer_set_segment_properties(marked_, &properties);
  hb_buffer_add_utf8(marked_, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
  hb_shape(font_hb_, marked_, nullptr, 0);
}

// One raw font per size, the same object from line to line: a font is
// known by its engine, and a PDF embeds each face once per engine.
const QRawFont& LabelFace::sized(double pixels) {
  for (const auto& [size, raw] : sized_) {
    if (size == pixels) return raw;
  }
  // Bounds the list. Clearing or growing it invalidates references returned earlier, so a caller
  // must be done with one before asking for another size.
  if (sized_.size() >= 256) sized_.clear();
  QRawFont raw = raw_;
  raw.setPixelSize(pixels);
  return sized_.emplace_back(pixels, std::move(raw)).second;
}

hb_blob_t* LabelFace::table(hb_face_t*, hb_tag_t tag, void* self_pointer) {
  auto& self = *static_cast<LabelFace*>(self_pointer);
  // The tag packs four characters, highest byte first: 0x68656164 is "head".
  const char name[5] = {static_cast<char>(tag >> 24), static_cast<char>(tag >> 16), static_cast<char>(tag >> 8),
                        static_cast<char>(tag), '\0'};
  auto& data = self.tables_[tag];
  if (data.isNull()) data = self.raw_.fontTable(name);
  if (data.isEmpty()) return nullptr;
  // The blob borrows the bytes without a copy. They stay put because `tables_` keeps each array,
  // and a map does not move its entries when others are added.
  return hb_blob_create(data.constData(), static_cast<unsigned>(data.size()), HB_MEMORY_MODE_READONLY, nullptr,
                        nullptr);
}

double LabelFace::fallback_width(std::string_view text) {
  if (!fallback_) fallback_.emplace(host::report::label_font(kReferencePoints, bold_), &reference_);
  const double pixels =
      fallback_->horizontalAdvance(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
  // Pixels to points to ems: 47244 dots per metre are about 1200 per inch, so 3333 pixels are
  // about 200 points, or 2 ems at 100 points.
  return pixels * 72.0 / (kReferenceDpm * 0.0254) / kReferencePoints;
}

}  // namespace host::report::detail
