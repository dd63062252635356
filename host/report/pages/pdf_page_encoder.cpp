#include "host/report/pages/pdf_page_encoder.h"

#include <QFont>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>

#include "host/report/engine/report_error.h"
#include "host/report/pages/pdf_numbers.h"
#include "host/report/pages/pdf_text.h"

namespace host::report::detail {
namespace {

constexpr std::uint32_t kMostCodes = 1u << 24;  // what a code's mark holds

std::uint64_t next_serial() {
  static std::atomic<std::uint64_t> serial{0};
  return ++serial;
}

void mark_font(std::string& out, std::uint32_t font) {
  out += kFontMark;
  out += static_cast<char>(font & 0xff);
}

void mark_code(std::string& out, std::uint32_t code) {
  out += kCodeMark;
  out += static_cast<char>(code >> 16 & 0xff);
  out += static_cast<char>(code >> 8 & 0xff);
  out += static_cast<char>(code & 0xff);
}

}  // namespace

PdfPageSpace pdf_page_space(const QPageLayout& layout, int dpi) {
  const QRectF full = layout.fullRect(QPageLayout::Point);
  const QRectF paint = layout.paintRect(QPageLayout::Point);
  return PdfPageSpace{72.0 / dpi, paint.left(), full.height() - paint.top()};
}

int PdfPageEncoder::Font::advance(std::uint32_t glyph) {
  if (glyph >= advances.size()) return 0;
  if (advances[glyph] < 0) advances[glyph] = face.program->advance(glyph);
  return advances[glyph];
}

PdfPageEncoder::PdfPageEncoder(const PdfPageSpace& space) : space_(space), serial_(next_serial()) {}

PdfPageEncoder::~PdfPageEncoder() = default;

void PdfPageEncoder::begin_page() {
  page_ = EncodedPage{};
  page_.encoder = serial_;
  // Pages of one report are much alike in length: one allocation a page,
  // not the string's doublings up to it.
  page_.content.reserve(content_bytes_ + content_bytes_ / 8);
  page_.content = "0 G 0 g\n";
}

EncodedPage PdfPageEncoder::end_page() {
  content_bytes_ = page_.content.size();
  return std::exchange(page_, EncodedPage{});
}

void PdfPageEncoder::outline(std::size_t level, const std::string& text) { page_.outline.emplace_back(level, text); }

void PdfPageEncoder::draw_text(const ShapedText& text, QPointF origin) {
  auto& out = page_.content;
  out += "BT 1 0 0 1 ";
  pdf_number(out, space_.x(origin.x()));
  out += ' ';
  pdf_number(out, space_.y(origin.y()));
  out += " Tm\n";
  if (text.device_form_owner != serial_) {
    text.device_form.clear();
    out_ = &text.device_form;
    encode(text);
    text.device_form_owner = serial_;
    text.let_glyphs_go();
  }
  out += text.device_form;
  out += "ET\n";
}

void PdfPageEncoder::draw_line(QPointF from, QPointF to, double width) {
  auto& out = page_.content;
  pdf_number(out, width * space_.scale);
  out += " w ";
  pdf_number(out, space_.x(from.x()));
  out += ' ';
  pdf_number(out, space_.y(from.y()));
  out += " m ";
  pdf_number(out, space_.x(to.x()));
  out += ' ';
  pdf_number(out, space_.y(to.y()));
  out += " l S\n";
}

void PdfPageEncoder::fill_rects(std::span<const QRectF> rects) {
  if (rects.empty()) return;
  auto& out = page_.content;
  for (const auto& rect : rects) {
    pdf_number(out, space_.x(rect.left()));
    out += ' ';
    pdf_number(out, space_.y(rect.top()));
    out += ' ';
    pdf_number(out, rect.width() * space_.scale);
    out += ' ';
    pdf_number(out, -rect.height() * space_.scale);
    out += " re\n";
  }
  out += "f\n";
}

std::int64_t PdfPageEncoder::font_for(const QRawFont& raw) {
  for (const auto& [seen, font] : font_index_) {
    if (seen == raw) return font;
  }
  // Qt's stand-in for text no installed font covers has no face at all
  // (not even names to ask for).
  if (!raw.isValid() || raw.fontTable("head").size() < 54) {
    font_index_.emplace_back(raw, -1);
    return -1;
  }
  // One font per face, whatever the sizes it is drawn in; a face Qt
  // emboldens itself is a font of its own. The face is known by its names
  // and weight before its program is read: a label's sizes are many.
  std::string name;
  for (const auto c : (raw.familyName() + raw.styleName()).toStdString()) {
    if (std::isalnum(static_cast<unsigned char>(c))) name.push_back(c);
  }
  const bool italic = raw.style() != QFont::StyleNormal;
  const bool bold = raw.weight() >= QFont::DemiBold;
  const auto os2 = raw.fontTable("OS/2");
  const int weight_class =
      os2.size() >= 6 ? static_cast<unsigned char>(os2[4]) << 8 | static_cast<unsigned char>(os2[5]) : 400;
  const bool synthetic_bold = bold && weight_class < 600;
  if (synthetic_bold) name += "Bold";
  std::int64_t found = -1;
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    const auto& face = fonts_[i].face;
    if (face.name == name && face.italic == italic && face.synthetic_bold == synthetic_bold)
      found = static_cast<std::int64_t>(i);
  }
  if (found < 0) {
    if (auto program = FontProgram::open(raw)) {
      if (fonts_.size() > 0xff) throw ReportError("Fontes demais para um só PDF.");
      Font font;
      const auto glyphs = program->glyph_count();
      font.face = EncodedFont{std::make_shared<const FontProgram>(std::move(*program)), std::move(name), italic, bold,
                              synthetic_bold};
      font.advances.assign(glyphs, -1);
      font.first_code.assign(glyphs, -1);
      page_.fonts.push_back(font.face);
      found = static_cast<std::int64_t>(fonts_.size());
      fonts_.push_back(std::move(font));
    }
  }
  font_index_.emplace_back(raw, found);
  return found;
}

std::uint32_t PdfPageEncoder::missing_glyph_font(const QRawFont& raw) {
  if (missing_glyphs_ < 0) {
    missing_glyphs_ = fonts_.empty() ? -1 : 0;
    if (missing_glyphs_ < 0) {
      QFont face(QStringLiteral("DejaVu Sans"));
      face.setPixelSize(std::max(1, static_cast<int>(raw.pixelSize())));
      missing_glyphs_ = font_for(QRawFont::fromFont(face));
    }
    if (missing_glyphs_ < 0) throw ReportError("Nenhuma fonte instalada pode ser embutida no PDF.");
  }
  return static_cast<std::uint32_t>(missing_glyphs_);
}

std::uint32_t PdfPageEncoder::code(std::uint32_t font_number, std::uint32_t glyph, const std::u32string& characters) {
  auto& font = fonts_[font_number];
  auto& first = font.first_code[glyph];
  if (first >= 0 && font.characters[static_cast<std::size_t>(first)] == characters)
    return static_cast<std::uint32_t>(first);
  if (first >= 0) {
    if (const auto found = font.other_codes.find({glyph, characters}); found != font.other_codes.end())
      return found->second;
  }
  if (font.characters.size() >= kMostCodes) throw ReportError("Caracteres demais numa fonte do PDF.");
  const auto made = static_cast<std::uint32_t>(font.characters.size());
  font.characters.push_back(characters);
  page_.codes.push_back({font_number, glyph, characters});
  if (first < 0)
    first = static_cast<std::int32_t>(made);
  else
    font.other_codes.emplace(std::pair{glyph, characters}, made);
  return made;
}

// The text's operators from its origin on: each run's font, its glyphs'
// codes and the moves between them.
void PdfPageEncoder::encode(const ShapedText& text) {
  line_x_ = line_y_ = 0;
  // Left to right as the runs show, whatever order the faces came in:
  // readers that keep the order of the page's contents read the line as it
  // is seen.
  order_.clear();
  for (qsizetype r = 0; r < text.runs.size(); ++r) order_.push_back(r);
  if (order_.size() > 1) {
    std::stable_sort(order_.begin(), order_.end(), [&text](qsizetype a, qsizetype b) {
      const auto left = [&text](qsizetype r) {
        const auto positions = text.runs[r].positions();
        return positions.isEmpty() ? 0.0 : positions.front().x();
      };
      return left(a) < left(b);
    });
  }
  for (const auto r : order_) {
    const auto& run = text.runs[r];
    const auto glyphs = run.glyphIndexes();
    if (glyphs.isEmpty()) continue;
    const auto raw = run.rawFont();
    const auto found = font_for(raw);
    // Text no installed font covers: Qt shapes it with a stand-in that has
    // no outlines; the glyphs are drawn as a face's missing-glyph box, and
    // the text stays what was written.
    const bool missing = found < 0;
    const auto font = missing ? missing_glyph_font(raw) : static_cast<std::uint32_t>(found);
    const auto& clusters = text.clusters.at(static_cast<std::size_t>(r));
    auto positions = run.positions();
    if (missing) {
      // Box after box at the face's own advance: readers see one word where
      // the stand-in's wider spacing would read as gaps.
      auto& face = fonts_[font];
      const double box = face.advance(0) * raw.pixelSize() / face.face.program->facts().units_per_em;
      for (qsizetype i = 1; i < positions.size(); ++i) positions[i].setX(positions[i - 1].x() + box);
    }
    draw_run(font, missing, raw.pixelSize(), glyphs, positions, clusters);
  }
}

void PdfPageEncoder::draw_run(std::uint32_t font_number, bool missing, double size, const QList<quint32>& glyphs,
                              const QList<QPointF>& positions, const std::vector<GlyphCluster>& clusters) {
  auto& out = *out_;
  font_ = &fonts_[font_number];
  const bool synthetic_bold = font_->face.synthetic_bold;
  out += '/';
  mark_font(out, font_number);
  out += ' ';
  pdf_number(out, size * space_.scale);
  out += " Tf";
  if (synthetic_bold) {
    // As Qt draws such a face: its outlines stroked as well as filled.
    out += " 2 Tr ";
    pdf_number(out, size * space_.scale / 30);
    out += " w";
  }
  out += '\n';
  per_unit_ = size / font_->face.program->facts().units_per_em;
  size_ = size;
  open_ = false;
  const auto glyph_count_of_face = font_->first_code.size();
  for (const auto& cluster : clusters) {
    const auto end = std::min<std::size_t>(cluster.first + cluster.count, static_cast<std::size_t>(glyphs.size()));
    if (cluster.first >= end) continue;
    const auto glyph_at = [&](std::size_t i) {
      const auto glyph = missing ? 0u : glyphs[static_cast<qsizetype>(i)];
      return glyph < glyph_count_of_face ? glyph : 0u;  // no such glyph in the face: its missing-glyph box
    };
    // The cluster's characters spread over its glyphs in order, the last
    // glyph taking what is left; a reader that honours marked text reads a
    // cluster of several glyphs from its mark, which keeps the order of the
    // characters where the glyphs go in another (a vowel drawn before its
    // consonant).
    const std::size_t glyph_count = end - cluster.first;
    const bool marked = glyph_count > 1 || missing;
    if (marked) {
      close();
      out += "/Span <</ActualText <FEFF";
      utf16_hex(out, cluster.characters);
      out += ">>> BDC\n";
    }
    const auto& characters = cluster.characters;
    for (std::size_t i = cluster.first; i < end; ++i) {
      const std::size_t k = i - cluster.first;
      std::u32string shown;
      if (k < characters.size()) shown = k + 1 == glyph_count ? characters.substr(k) : characters.substr(k, 1);
      const auto glyph = glyph_at(i);
      show(code(font_number, glyph, shown), glyph, positions[static_cast<qsizetype>(i)]);
    }
    if (marked) {
      close();
      out += "EMC\n";
    }
  }
  close();
  if (synthetic_bold) out += "0 Tr\n";
}

// Glyph after glyph in one TJ, with the difference between where the face's
// own advance would put the next and where the shaping put it (kerning), in
// thousandths of the size; a new position where the line moves up or down
// (marks).
void PdfPageEncoder::show(std::uint32_t code, std::uint32_t glyph, QPointF at) {
  auto& out = *out_;
  if (open_ && std::abs(at.y() - pen_.y()) < 0.01) {
    const auto adjust = std::lround((pen_.x() - at.x()) / size_ * 1000);
    if (std::abs(adjust) < 100000) {
      if (adjust != 0) {
        out += "> ";
        out += std::to_string(adjust);
        out += " <";
      }
      mark_code(out, code);
      pen_ = QPointF(at.x() + font_->advance(glyph) * per_unit_, at.y());
      return;
    }
  }
  close();
  // From the last glyph that began a TJ, in hundredths of a point, so the
  // moves add up to where each glyph is without rounding drift.
  const auto to_x = std::llround(at.x() * space_.scale * 100), to_y = std::llround(-at.y() * space_.scale * 100);
  pdf_hundredths(out, to_x - line_x_);
  out += ' ';
  pdf_hundredths(out, to_y - line_y_);
  out += " Td [<";
  line_x_ = to_x;
  line_y_ = to_y;
  mark_code(out, code);
  open_ = true;
  pen_ = QPointF(at.x() + font_->advance(glyph) * per_unit_, at.y());
}

void PdfPageEncoder::close() {
  if (!open_) return;
  *out_ += ">] TJ\n";
  open_ = false;
}

}  // namespace host::report::detail
