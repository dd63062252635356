#include "host/report/pages/font_program.h"

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <QByteArray>

namespace host::report::detail {
namespace {

hb_blob_t* table_blob(QByteArray table) {
  auto* held = new QByteArray(std::move(table));
  return hb_blob_create(held->constData(), static_cast<unsigned>(held->size()), HB_MEMORY_MODE_READONLY, held,
                        [](void* data) { delete static_cast<QByteArray*>(data); });
}

// The tables a PDF's subset and the advances need. The PDF names glyphs by
// number and positions them itself: hinting is of no use to a reader, nor
// are the layout tables, the character map or the vertical metrics.
constexpr const char* kTables[] = {"head", "hhea", "maxp", "hmtx", "loca", "glyf",
                                   "CFF ", "post", "name", "OS/2", "gasp"};

// One font file put together from Qt's copies of the face's tables, held
// whole: HarfBuzz may use a table after letting it go, and the face must
// be usable on any thread (Qt's font engines belong to the thread that made
// them).
hb_face_t* held_face(const QRawFont& raw) {
  hb_face_t* builder = hb_face_builder_create();
  for (const char* tag : kTables) {
    const QByteArray table = raw.fontTable(tag);
    if (table.isEmpty()) continue;
    hb_blob_t* blob = table_blob(table);
    hb_face_builder_add_table(builder, hb_tag_from_string(tag, 4), blob);
    hb_blob_destroy(blob);
  }
  hb_blob_t* file = hb_face_reference_blob(builder);
  hb_face_destroy(builder);
  hb_face_t* whole = hb_face_create(file, 0);
  hb_blob_destroy(file);
  hb_face_make_immutable(whole);
  return whole;
}

std::uint32_t u16(const QByteArray& data, int at) {
  if (at < 0 || at + 2 > data.size()) return 0;
  return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at]) << 8 |
                                    static_cast<unsigned char>(data[at + 1]));
}
int s16(const QByteArray& data, int at) { return static_cast<std::int16_t>(u16(data, at)); }

}  // namespace

struct FontProgram::Face {
  hb_face_t* face{nullptr};
  hb_font_t* font{nullptr};
  explicit Face(const QRawFont& raw) : face(held_face(raw)), font(hb_font_create(face)) {}
  ~Face() {
    hb_font_destroy(font);
    hb_face_destroy(face);
  }
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;
};

FontProgram::FontProgram(std::unique_ptr<Face> face) : face_(std::move(face)) {}
FontProgram::~FontProgram() = default;
FontProgram::FontProgram(FontProgram&&) noexcept = default;
FontProgram& FontProgram::operator=(FontProgram&&) noexcept = default;

std::optional<FontProgram> FontProgram::open(const QRawFont& raw) {
  if (!raw.isValid()) return std::nullopt;
  const QByteArray head = raw.fontTable("head");
  const QByteArray hhea = raw.fontTable("hhea");
  if (head.size() < 54 || hhea.size() < 36) return std::nullopt;
  const bool glyf = !raw.fontTable("loca").isEmpty();
  const bool cff = !glyf && !raw.fontTable("CFF ").isEmpty();
  if (!glyf && !cff) return std::nullopt;
  FontFacts facts;
  facts.units_per_em = static_cast<int>(u16(head, 18));
  if (facts.units_per_em <= 0) return std::nullopt;
  facts.x_min = s16(head, 36);
  facts.y_min = s16(head, 38);
  facts.x_max = s16(head, 40);
  facts.y_max = s16(head, 42);
  facts.ascent = s16(hhea, 4);
  facts.descent = s16(hhea, 6);
  const QByteArray os2 = raw.fontTable("OS/2");
  if (os2.size() >= 6) facts.weight_class = static_cast<int>(u16(os2, 4));
  facts.postscript_outlines = cff;
  FontProgram program(std::make_unique<Face>(raw));
  program.facts_ = facts;
  program.glyph_count_ = hb_face_get_glyph_count(program.face_->face);
  hb_font_set_scale(program.face_->font, facts.units_per_em, facts.units_per_em);
  // Advances are then read from several threads at once.
  hb_font_make_immutable(program.face_->font);
  if (program.glyph_count_ == 0) return std::nullopt;
  return program;
}

int FontProgram::advance(std::uint32_t glyph) const {
  return static_cast<int>(hb_font_get_glyph_h_advance(face_->font, glyph));
}

std::string FontProgram::subset(const std::set<std::uint32_t>& glyphs) const {
  hb_subset_input_t* input = hb_subset_input_create_or_fail();
  if (input == nullptr) return {};
  hb_set_t* wanted = hb_subset_input_glyph_set(input);
  hb_set_add(wanted, 0);
  for (const auto glyph : glyphs) hb_set_add(wanted, glyph);
  hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NOTDEF_OUTLINE |
                                       HB_SUBSET_FLAGS_NO_HINTING | HB_SUBSET_FLAGS_DESUBROUTINIZE);
  std::string out;
  if (hb_face_t* cut = hb_subset_or_fail(face_->face, input)) {
    hb_blob_t* blob = hb_face_reference_blob(cut);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    out.assign(data, length);
    hb_blob_destroy(blob);
    hb_face_destroy(cut);
  }
  hb_subset_input_destroy(input);
  return out;
}

}  // namespace host::report::detail
