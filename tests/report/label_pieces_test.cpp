// A label's line is shaped from pieces (words, digits) kept from line to
// line, and its fit and its glyphs are kept by text, size, width and weight
// and by the place it is drawn at: whatever was kept, every line shows
// exactly what shaping it whole, afresh, would show.
#include <gtest/gtest.h>
#include <hb.h>

#include <QImage>
#include <QRawFont>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/report/pages/label_layout.h"
#include "host/report/pages/recent_map.h"
#include "host/report/pages/shaped_text.h"

namespace report_test {
namespace {

using host::report::LabelText;
using host::report::LabelTypesetter;
using host::report::TextMeasure;

// The label font shaped whole by HarfBuzz, nothing kept.
class WholeShaper {
 public:
  explicit WholeShaper(bool bold) : raw_(QRawFont::fromFont(host::report::label_font(12, bold))) {
    face_ = hb_face_create_for_tables(&WholeShaper::table, this, nullptr);
    font_ = hb_font_create(face_);
  }
  ~WholeShaper() {
    hb_font_destroy(font_);
    hb_face_destroy(face_);
  }
  WholeShaper(const WholeShaper&) = delete;
  WholeShaper& operator=(const WholeShaper&) = delete;

  struct Glyph {
    unsigned glyph, cluster;
    int advance, x_offset, y_offset;
  };
  std::vector<Glyph> shape(const std::string& text) const {
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf8(buffer, text.data(), static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(font_, buffer, nullptr, 0);
    unsigned count = 0;
    const auto* info = hb_buffer_get_glyph_infos(buffer, &count);
    const auto* positions = hb_buffer_get_glyph_positions(buffer, &count);
    std::vector<Glyph> glyphs;
    for (unsigned i = 0; i < count; ++i) {
      glyphs.push_back(
          {info[i].codepoint, info[i].cluster, positions[i].x_advance, positions[i].x_offset, positions[i].y_offset});
    }
    hb_buffer_destroy(buffer);
    return glyphs;
  }
  unsigned units_per_em() const { return hb_face_get_upem(face_); }

 private:
  static hb_blob_t* table(hb_face_t*, hb_tag_t tag, void* self_pointer) {
    auto& self = *static_cast<WholeShaper*>(self_pointer);
    const char name[5] = {static_cast<char>(tag >> 24), static_cast<char>(tag >> 16), static_cast<char>(tag >> 8),
                          static_cast<char>(tag), '\0'};
    auto& data = self.tables_[tag];
    if (data.isNull()) data = self.raw_.fontTable(name);
    if (data.isEmpty()) return nullptr;
    return hb_blob_create(data.constData(), static_cast<unsigned>(data.size()), HB_MEMORY_MODE_READONLY, nullptr,
                          nullptr);
  }
  QRawFont raw_;
  std::map<hb_tag_t, QByteArray> tables_;
  hb_face_t* face_{nullptr};
  hb_font_t* font_{nullptr};
};

// Texts that share pieces, in an order that has most pieces kept before
// they come again: digits after a space and after each other, a kerning
// pair across a cut ("L1", "r1", "T1": a digit after a letter the font
// kerns), digits beside accents and symbols, a combining accent after a
// digit, marks, and texts the face lacks.
const char* const kTexts[] = {
    "Controle 1954600230",
    "Controle 1954600830",
    "Leito 12",
    "Leito L1",
    "Quarto r1 e T1",
    "AV 7. Te 1,5",
    "Validade 16/12/2026 05:10 · Refrigerar de 2 °C a 8 °C até o uso",
    "Validade 16/12/2026 05:11 · Refrigerar de 2 °C a 8 °C até o uso",
    "Administração 12/12/2026 às 06:00",
    "Enteral · 62,5 ml · 100,0 ml/h",
    "Preparo: ___/___ ___:___  Resp.: ________",
    "12",
    "1 2  3",
    "Dose 1\xCC\x81 e 2\xCC\xA7",  // combining acute and cedilla on digits
    "Nº 12ª Ω 3 Ж 4",
    "Leito 山田 12",                                 // characters the face lacks
    "Leito 12 \xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 34",  // Hebrew amid digits, the line left to right
    "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D 12 Leito",     // a right-to-left line
};

TEST(LabelPieces, LinesShowWhatShapingThemWholeShows) {
  for (const bool bold : {false, true}) {
    SCOPED_TRACE(bold ? "bold" : "regular");
    const WholeShaper whole(bold);
    TextMeasure measure;
    // Twice through: the second time every piece is kept.
    for (int round = 0; round < 2; ++round) {
      for (const char* text : kTexts) {
        SCOPED_TRACE(text);
        const auto expected = whole.shape(text);
        long advance = 0;
        bool missing = false;
        for (const auto& glyph : expected) {
          advance += glyph.advance;
          missing = missing || glyph.glyph == 0;
        }
        const double width = measure.width(text, 10, bold);
        if (!missing) {
          EXPECT_EQ(width, static_cast<double>(advance) / whole.units_per_em() * 10);
        }

        const auto shaped = measure.shape(text, 10, bold, 2.0);
        if (missing) {
          EXPECT_FALSE(shaped.has_value());  // drawn by Qt with a fallback font
          continue;
        }
        const bool left_to_right = !std::string(text).starts_with("\xD7");
        ASSERT_EQ(shaped.has_value(), left_to_right);
        if (!shaped) continue;
        ASSERT_EQ(shaped->runs.size(), 1);
        const auto glyphs = shaped->runs[0].glyphIndexes();
        const auto positions = shaped->runs[0].positions();
        ASSERT_EQ(static_cast<std::size_t>(glyphs.size()), expected.size());
        const double pixels_per_unit = 20.0 / whole.units_per_em();
        long pen = 0;
        std::u32string shown;
        for (const auto& cluster : shaped->clusters.at(0)) shown += cluster.characters;
        for (std::size_t i = 0; i < expected.size(); ++i) {
          EXPECT_EQ(glyphs[static_cast<qsizetype>(i)], expected[i].glyph) << "glyph " << i;
          EXPECT_DOUBLE_EQ(positions[static_cast<qsizetype>(i)].x(), (pen + expected[i].x_offset) * pixels_per_unit)
              << "glyph " << i;
          pen += expected[i].advance;
        }
        EXPECT_DOUBLE_EQ(shaped->width, pen * pixels_per_unit);
        const auto characters = QString::fromUtf8(text).toUcs4();
        EXPECT_EQ(shown, std::u32string(characters.begin(), characters.end()));
      }
    }
  }
}

// Two calls whose texts, sizes, widths or weights differ in one thing only
// get what a typesetter that kept nothing gives each.
TEST(LabelPieces, KeptFitsAndGlyphsAreThoseOfTheirOwnTextSizeWidthAndWeight) {
  struct Fit {
    const char* text;
    double points;
    bool bold;
    int max_lines;
    double width;
  };
  const Fit fits[] = {
      {"Controle 1954600230", 7.5, true, 1, 100},
      {"Controle 1954600830", 7.5, true, 1, 100},
      {"Controle 1954600830", 7.5, false, 1, 100},
      {"Controle 1954600830", 7.5, false, 1, 40},
      {"Controle 1954600830", 7.0, false, 1, 40},
      {"Validade 16/12/2026 05:10 · Refrigerar de 2 °C a 8 °C, protegida da luz", 6.5, false, 2, 180},
      {"Validade 16/12/2026 05:11 · Refrigerar de 2 °C a 8 °C, protegida da luz", 6.5, false, 2, 180},
      {"Validade 16/12/2026 05:11 · Refrigerar de 2 °C a 8 °C, protegida da luz", 6.5, false, 2, 120},
      {"Validade 16/12/2026 05:11 · Refrigerar de 2 °C a 8 °C, protegida da luz", 6.5, false, 1, 120},
      {"Maria Aparecida Conceição dos Santos Figueiredo", 9.5, true, 2, 180},
      {"Maria Aparecida Conceição dos Santos Figueiredo", 9.0, true, 2, 180},
      {"Maria Aparecida Conceição dos Santos Figueiredo", 9.5, false, 2, 180},
  };
  LabelTypesetter kept;
  for (int round = 0; round < 2; ++round) {
    for (const auto& fit : fits) {
      SCOPED_TRACE(std::string(fit.text) + " " + std::to_string(fit.points) + (fit.bold ? " bold " : " ") +
                   std::to_string(fit.max_lines) + " " + std::to_string(fit.width));
      LabelTypesetter fresh;
      const auto& ours = kept.fit_text(fit.text, fit.points, fit.bold, fit.max_lines, fit.width);
      const auto& theirs = fresh.fit_text(fit.text, fit.points, fit.bold, fit.max_lines, fit.width);
      EXPECT_EQ(ours.lines, theirs.lines);
      EXPECT_EQ(ours.points, theirs.points);
      EXPECT_EQ(ours.bold, theirs.bold);
    }
  }

  // Labels one after the other, each line drawn at its place: a line that
  // differs from the label before only in a digit, a size or a weight is
  // drawn as itself.
  QImage device(1, 1, QImage::Format_RGB32);
  host::report::detail::ShapedTextCache fallback(&device);
  struct Drawn {
    const char* line;
    double points;
    bool bold;
  };
  const std::vector<std::vector<Drawn>> labels{
      {{"Ana Souza", 9.5, true}, {"Controle 1954600230", 7.5, true}, {"Administração 12/12/2026 às 06:00", 7.5, true}},
      {{"Ana Souza", 9.5, true}, {"Controle 1954600830", 7.5, true}, {"Administração 12/12/2026 às 06:00", 7.0, true}},
      {{"Ana Souza", 9.5, false}, {"Controle 1954600830", 7.5, true}, {"Administração 12/12/2026 às 12:00", 7.0, true}},
      {{"Ana Souza", 9.5, false}, {"Controle 1954600830", 7.5, true}, {"Administração 12/12/2026 às 12:00", 7.0, true}},
  };
  LabelTypesetter drawing;
  for (const auto& label : labels) {
    for (std::size_t slot = 0; slot < label.size(); ++slot) {
      const auto& line = label[slot];
      SCOPED_TRACE(line.line);
      LabelTypesetter fresh;
      const auto& ours = drawing.shaped(line.line, line.points, line.bold, 1.5, fallback, slot);
      const auto& theirs = fresh.shaped(line.line, line.points, line.bold, 1.5, fallback);
      ASSERT_EQ(ours.runs.size(), theirs.runs.size());
      EXPECT_EQ(ours.runs[0].glyphIndexes(), theirs.runs[0].glyphIndexes());
      EXPECT_EQ(ours.runs[0].positions(), theirs.runs[0].positions());
      EXPECT_EQ(ours.runs[0].rawFont().pixelSize(), theirs.runs[0].rawFont().pixelSize());
      EXPECT_EQ(ours.width, theirs.width);
    }
  }

  // A label's lines whose text at one place changes, or its weight.
  const std::vector<std::vector<LabelText>> sheets{
      {{"Ana Souza", 9.5, true, 2}, {"Administração 12/12/2026 às 06:00", 7.5, true, 1}},
      {{"Ana Souza", 9.5, false, 2}, {"Administração 12/12/2026 às 06:00", 7.5, true, 1}},
      {{"Ana Souza Maria Aparecida Conceição dos Santos", 9.5, false, 2},
       {"Administração 12/12/2026 às 06:00", 7.5, true, 1}},
  };
  LabelTypesetter fitting;
  for (const auto& sheet : sheets) {
    LabelTypesetter fresh;
    const QSizeF box(120, 30);
    const auto ours = fitting.fit_label(sheet, box);
    const auto theirs = fresh.fit_label(sheet, box);
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i) {
      EXPECT_EQ(ours[i].lines, theirs[i].lines);
      EXPECT_EQ(ours[i].points, theirs[i].points);
      EXPECT_EQ(ours[i].bold, theirs[i].bold);
    }
  }
}

TEST(LabelPieces, RecentMapKeepsWhatComesBackWhileOnceOnlyKeysPassThrough) {
  host::report::detail::RecentMap<int> map(4);
  map.insert("nome", 1);
  for (int i = 0; i < 100; ++i) {
    const auto key = "controle " + std::to_string(i);
    ASSERT_EQ(map.find(key), nullptr);
    map.insert(key, i);
    ASSERT_NE(map.find("nome"), nullptr) << i;
    EXPECT_EQ(*map.find("nome"), 1);
    EXPECT_LE(map.size(), 8u);
  }
  EXPECT_EQ(map.find("controle 1"), nullptr);
  ASSERT_NE(map.find("controle 99"), nullptr);
  EXPECT_EQ(*map.find("controle 99"), 99);
}

// A bound in bytes: a generation turns over once its entries' cost reaches
// it, whatever their number; held, none turns over.
TEST(LabelPieces, RecentMapBoundsTheCostItsCallerGives) {
  struct Length {
    std::size_t operator()(std::string_view, const std::string& value) const { return value.size(); }
  };
  struct Case {
    const char* name;
    std::vector<std::string> values;
    std::size_t rotations;
  };
  const Case cases[] = {
      {"under the bound", {"ab", "cd", "ef"}, 0},
      {"one large entry fills a generation", {"0123456789", "a"}, 1},
      {"small entries add up", {"abcd", "efgh", "ij", "kl", "mn"}, 1},
      {"every insert past the bound turns one over", {"0123456789", "0123456789", "0123456789"}, 2},
  };
  for (const auto& c : cases) {
    host::report::detail::RecentMap<std::string, Length> map(10);
    for (std::size_t i = 0; i < c.values.size(); ++i) map.insert("k" + std::to_string(i), c.values[i]);
    EXPECT_EQ(map.rotations(), c.rotations) << c.name;
  }

  host::report::detail::RecentMap<std::string, Length> held(4);
  held.hold(true);
  std::vector<const std::string*> kept;
  for (int i = 0; i < 20; ++i) kept.push_back(&held.insert("k" + std::to_string(i), "valor"));
  EXPECT_EQ(held.rotations(), 0u);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(held.find("k" + std::to_string(i)), kept[static_cast<std::size_t>(i)]);
  held.hold(false);
  held.insert("depois", "x");
  EXPECT_EQ(held.rotations(), 1u);
  EXPECT_EQ(held.find("k0"), kept[0]);  // in the older generation, found and moved back in place
}

}  // namespace
}  // namespace report_test
