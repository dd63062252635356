// The font file a PDF embeds, cut from a face Qt found: it must hold the
// glyphs asked for with their outlines, keep glyph numbers, and be read
// from tables that stay alive for the whole cut (a face handed table by
// table lets the subsetter copy bytes it already gave back, which the
// sanitizer build reports and a large document can crash on).
#include <gtest/gtest.h>
#include <hb.h>

#include <QFont>
#include <QPainterPath>
#include <QRawFont>

#include <set>
#include <string>

#include "host/report/pages/font_program.h"

namespace {

using host::report::detail::FontProgram;

struct FaceCase {
  const char* family;
  const char* text;  // characters the face draws
  bool postscript_outlines;
};

class CutFontFile : public ::testing::TestWithParam<FaceCase> {};

// Glyph extents from the cut file: a glyph asked for keeps its outline, a
// glyph left out has none.
bool has_outline(hb_font_t* font, std::uint32_t glyph) {
  hb_glyph_extents_t extents{};
  return hb_font_get_glyph_extents(font, glyph, &extents) && extents.width != 0;
}

TEST_P(CutFontFile, HoldsTheGlyphsAskedForUnderTheirOwnNumbers) {
  const auto& face_case = GetParam();
  QFont font(QString::fromLatin1(face_case.family));
  font.setPixelSize(40);
  const QRawFont raw = QRawFont::fromFont(font);
  if (!raw.isValid() || raw.familyName() != QString::fromLatin1(face_case.family)) {
    GTEST_SKIP() << face_case.family << " is not installed";
  }
  const auto program = FontProgram::open(raw);
  ASSERT_TRUE(program.has_value());
  EXPECT_EQ(program->facts().postscript_outlines, face_case.postscript_outlines);
  const auto shown = raw.glyphIndexesForString(QString::fromUtf8(face_case.text));
  ASSERT_FALSE(shown.isEmpty());
  std::set<std::uint32_t> wanted(shown.begin(), shown.end());
  // Every document cuts the face again with more glyphs: the same face
  // object must give a sound file each time.
  for (int round = 0; round < 3; ++round) {
    const std::string file = program->subset(wanted);
    ASSERT_FALSE(file.empty());
    hb_blob_t* blob =
        hb_blob_create(file.data(), static_cast<unsigned>(file.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    hb_face_t* face = hb_face_create(blob, 0);
    hb_font_t* cut = hb_font_create(face);
    // Numbers kept: the file reaches the highest glyph asked for.
    EXPECT_GT(hb_face_get_glyph_count(face), *wanted.rbegin());
    // Outlines as the full face has them: a glyph asked for keeps its own,
    // the first one left out is cut away.
    const auto drawn = [&raw](std::uint32_t glyph) { return !raw.pathForGlyph(glyph).isEmpty(); };
    std::uint32_t left_out = 1;
    for (const auto glyph : wanted) {
      if (drawn(glyph)) {
        EXPECT_TRUE(has_outline(cut, glyph)) << "glyph " << glyph;
      }
    }
    while (wanted.contains(left_out) || !drawn(left_out)) ++left_out;
    EXPECT_FALSE(has_outline(cut, left_out)) << "glyph " << left_out;
    hb_font_destroy(cut);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    wanted.insert(wanted.size() + 50u);
  }
}

INSTANTIATE_TEST_SUITE_P(Faces, CutFontFile,
                         ::testing::Values(FaceCase{"DejaVu Sans", "Prescrição 12,50 mL/h", false},
                                           FaceCase{"Noto Sans CJK JP", "経腸栄養", true}),
                         [](const ::testing::TestParamInfo<FaceCase>& face) {
                           return face.param.postscript_outlines ? "Cff" : "TrueType";
                         });

}  // namespace
