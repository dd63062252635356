#include "host/report/pages/pdf_writer.h"

#include <zlib.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cmath>
#include <memory>

#include "host/report/engine/report_error.h"
#include "host/report/pages/truetype_subset.h"

namespace host::report::detail {
namespace {

constexpr int kCatalog = 1, kPageTree = 2, kResources = 3, kInfo = 4, kFixedObjects = 4;

void number(std::string& out, double value) {
  if (std::abs(value) < 0.005) value = 0;
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2).ptr;
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  while (text.ends_with('0')) text.remove_suffix(1);
  if (text.ends_with('.')) text.remove_suffix(1);
  out += text;
}

void hex4(std::string& out, std::uint32_t value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(digits[value >> shift & 0xf]);
}

std::string deflate(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  // Level 6: the pages' text repeats, so a faster level would buy little
  // time for a much larger file.
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), 6) != Z_OK) {
    throw ReportError("Não foi possível compactar o conteúdo do PDF.");
  }
  out.resize(size);
  return out;
}

// UTF-16BE with its mark, as PDF text strings are written.
std::string text_string(const std::string& utf8) {
  std::string out = "<FEFF";
  for (const auto unit : QString::fromStdString(utf8)) hex4(out, unit.unicode());
  return out + ">";
}

}  // namespace

class PdfWriter::Canvas final : public PageCanvas {
 public:
  explicit Canvas(PdfWriter& writer) : writer_(writer) {}

  void draw_text(const ShapedText& text, QPointF origin) override {
    auto& out = writer_.content_;
    for (const auto& run : text.runs) {
      const auto glyphs = run.glyphIndexes();
      const auto positions = run.positions();
      if (glyphs.isEmpty()) continue;
      auto& font = writer_.font_for(run.rawFont());
      const double size = run.rawFont().pixelSize();
      const double per_unit = size / font.facts.units_per_em;
      out += "BT /F";
      out += std::to_string(font.number);
      out += ' ';
      number(out, size * writer_.scale_);
      out += " Tf 1 0 0 1 ";
      number(out, writer_.x(origin.x() + positions[0].x()));
      out += ' ';
      number(out, writer_.y(origin.y() + positions[0].y()));
      out += " Tm [<";
      for (qsizetype i = 0; i < glyphs.size(); ++i) {
        const auto glyph = glyphs[i];
        if (glyph >= font.used.size()) continue;  // no such glyph in the font's tables
        if (!font.used[glyph]) {
          font.used[glyph] = true;
          for (const auto& [shown, character] : text.characters) {
            if (shown == glyph) font.characters.emplace(glyph, character);
          }
        }
        hex4(out, glyph);
        if (i + 1 == glyphs.size()) break;
        // Where the font's own advance would put the next glyph, against
        // where the shaping put it (kerning): the difference, in
        // thousandths of the font size.
        const double expected = positions[i].x() + font.advances[glyph] * per_unit;
        const auto adjust = std::lround((expected - positions[i + 1].x()) / size * 1000);
        if (adjust != 0) {
          out += "> ";
          out += std::to_string(adjust);
          out += " <";
        }
      }
      out += ">] TJ ET\n";
    }
  }

  void draw_line(QPointF from, QPointF to, double width) override {
    auto& out = writer_.content_;
    number(out, width * writer_.scale_);
    out += " w ";
    number(out, writer_.x(from.x()));
    out += ' ';
    number(out, writer_.y(from.y()));
    out += " m ";
    number(out, writer_.x(to.x()));
    out += ' ';
    number(out, writer_.y(to.y()));
    out += " l S\n";
  }

  void fill_rects(std::span<const QRectF> rects) override {
    if (rects.empty()) return;
    auto& out = writer_.content_;
    for (const auto& rect : rects) {
      number(out, writer_.x(rect.left()));
      out += ' ';
      number(out, writer_.y(rect.top()));
      out += ' ';
      number(out, rect.width() * writer_.scale_);
      out += ' ';
      number(out, -rect.height() * writer_.scale_);
      out += " re\n";
    }
    out += "f\n";
  }

 private:
  PdfWriter& writer_;
};

PdfWriter::PdfWriter(AtomicFile& file, const QPageLayout& layout, int dpi, const std::string& title)
    : file_(file), layout_(layout), scale_(72.0 / dpi), title_(title) {
  const QRectF full = layout.fullRect(QPageLayout::Point);
  const QRectF paint = layout.paintRect(QPageLayout::Point);
  width_ = full.width();
  height_ = full.height();
  left_ = paint.left();
  top_ = full.height() - paint.top();
  for (int i = 0; i < kFixedObjects; ++i) new_object();
  write("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n");
}

PdfWriter::~PdfWriter() = default;

double PdfWriter::x(double device) const { return left_ + device * scale_; }
double PdfWriter::y(double device) const { return top_ - device * scale_; }

int PdfWriter::new_object() {
  objects_.push_back(0);
  return static_cast<int>(objects_.size());
}

void PdfWriter::write(std::string_view bytes) {
  file_.write(bytes);
  offset_ += bytes.size();
}

void PdfWriter::begin_object(int object) {
  objects_[static_cast<std::size_t>(object - 1)] = offset_;
  write(std::to_string(object) + " 0 obj\n");
}

void PdfWriter::write_stream(int object, const std::string& data, const std::string& extra_keys) {
  const auto packed = deflate(data);
  begin_object(object);
  write("<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode" + extra_keys + " >>\nstream\n");
  write(packed);
  write("\nendstream\nendobj\n");
}

PdfWriter::Font& PdfWriter::font_for(const QRawFont& raw) {
  for (const auto& [seen, index] : font_index_) {
    if (seen == raw) return fonts_[index];
  }
  // One font per face, whatever the sizes it is drawn in.
  std::size_t index = 0;
  while (index < fonts_.size() &&
         (fonts_[index].raw.familyName() != raw.familyName() || fonts_[index].raw.styleName() != raw.styleName())) {
    ++index;
  }
  if (index == fonts_.size()) {
    const auto facts = font_facts(raw);
    if (!facts) throw FontNotEmbeddable("A fonte " + raw.familyName().toStdString() + " não pode ser embutida no PDF.");
    Font font;
    font.raw = raw;
    font.number = static_cast<int>(fonts_.size()) + 1;
    font.facts = *facts;
    font.advances = glyph_advances(raw);
    font.used.assign(font.advances.size(), false);
    fonts_.push_back(std::move(font));
    font_objects_.push_back(new_object());
  }
  font_index_.emplace_back(raw, index);
  return fonts_[index];
}

PageCanvas& PdfWriter::begin_page() {
  content_.clear();
  content_ += "0 G 0 g\n";
  canvas_ = std::make_unique<Canvas>(*this);
  return *canvas_;
}

void PdfWriter::end_page() {
  const int contents = new_object();
  write_stream(contents, content_);
  const int page = new_object();
  begin_object(page);
  std::string dictionary = "<< /Type /Page /Parent 2 0 R /Resources 3 0 R /MediaBox [0 0 ";
  number(dictionary, width_);
  dictionary += ' ';
  number(dictionary, height_);
  dictionary += "] /Contents " + std::to_string(contents) + " 0 R >>\nendobj\n";
  write(dictionary);
  pages_.push_back(page);
}

void PdfWriter::write_font(const Font& font, int object) {
  const auto& facts = font.facts;
  const double unit = 1000.0 / facts.units_per_em;
  std::string name;
  for (const auto c : (font.raw.familyName() + font.raw.styleName()).toStdString()) {
    if (std::isalnum(static_cast<unsigned char>(c))) name.push_back(c);
  }
  // A subset's name carries a tag of six capitals of its own.
  std::string tag = "VMQ";
  for (int i = 0; i < 3; ++i) tag.push_back(static_cast<char>('A' + (font.number * 7 + i * 3) % 26));
  name = tag + "+" + name;

  const int descendant = new_object(), descriptor = new_object(), file = new_object(), unicode = new_object();
  begin_object(object);
  write("<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [" +
        std::to_string(descendant) + " 0 R] /ToUnicode " + std::to_string(unicode) + " 0 R >>\nendobj\n");

  std::set<std::uint32_t> glyphs;
  std::string widths;
  for (std::uint32_t glyph = 0; glyph < font.used.size(); ++glyph) {
    if (!font.used[glyph]) continue;
    glyphs.insert(glyph);
    widths += std::to_string(glyph) + " [";
    number(widths, font.advances[glyph] * unit);
    widths += "] ";
  }
  begin_object(descendant);
  write("<< /Type /Font /Subtype /CIDFontType2 /BaseFont /" + name +
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
        std::to_string(descriptor) + " 0 R /CIDToGIDMap /Identity /W [" + widths + "] >>\nendobj\n");

  const bool italic = font.raw.style() != QFont::StyleNormal;
  std::string descriptor_text = "<< /Type /FontDescriptor /FontName /" + name + " /Flags " +
                                std::to_string(italic ? 32 + 64 : 32) + " /FontBBox [";
  for (const int value : {facts.x_min, facts.y_min, facts.x_max, facts.y_max}) {
    number(descriptor_text, value * unit);
    descriptor_text += ' ';
  }
  descriptor_text += "] /ItalicAngle " + std::string(italic ? "-11" : "0") + " /Ascent ";
  number(descriptor_text, facts.ascent * unit);
  descriptor_text += " /Descent ";
  number(descriptor_text, facts.descent * unit);
  descriptor_text += " /CapHeight ";
  number(descriptor_text, facts.ascent * unit);
  descriptor_text += " /StemV " + std::string(font.raw.weight() >= QFont::Bold ? "120" : "80") + " /FontFile2 " +
                     std::to_string(file) + " 0 R >>\nendobj\n";
  begin_object(descriptor);
  write(descriptor_text);

  const auto program = subset_font(font.raw, glyphs);
  if (program.empty()) {
    throw FontNotEmbeddable("A fonte " + font.raw.familyName().toStdString() + " não pode ser embutida no PDF.");
  }
  write_stream(file, program, " /Length1 " + std::to_string(program.size()));

  std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
  std::vector<std::pair<std::uint32_t, std::u32string>> entries(font.characters.begin(), font.characters.end());
  for (std::size_t from = 0; from < entries.size(); from += 100) {
    const std::size_t to = std::min(entries.size(), from + 100);
    cmap += std::to_string(to - from) + " beginbfchar\n";
    for (std::size_t i = from; i < to; ++i) {
      cmap += '<';
      hex4(cmap, entries[i].first);
      cmap += "> <";
      const QString utf16 = QString::fromUcs4(entries[i].second.data(), static_cast<qsizetype>(entries[i].second.size()));
      for (const auto unit16 : utf16) hex4(cmap, unit16.unicode());
      cmap += ">\n";
    }
    cmap += "endbfchar\n";
  }
  cmap += "endcmap CMapName currentdict /CMap defineresource pop end end\n";
  write_stream(unicode, cmap);
}

void PdfWriter::finish() {
  std::string fonts;
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    write_font(fonts_[i], font_objects_[i]);
    fonts += "/F" + std::to_string(fonts_[i].number) + " " + std::to_string(font_objects_[i]) + " 0 R ";
  }
  begin_object(kResources);
  write("<< /ProcSet [/PDF /Text] /Font << " + fonts + ">> >>\nendobj\n");
  std::string kids;
  for (const int page : pages_) kids += std::to_string(page) + " 0 R ";
  begin_object(kPageTree);
  write("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages_.size()) + " >>\nendobj\n");
  begin_object(kCatalog);
  write("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
  begin_object(kInfo);
  write("<< /Title " + text_string(title_) + " /Creator " + text_string("VMQ35000") + " >>\nendobj\n");

  const auto table = offset_;
  std::string xref = "xref\n0 " + std::to_string(objects_.size() + 1) + "\n0000000000 65535 f \n";
  for (const auto offset : objects_) {
    char line[24];
    std::snprintf(line, sizeof line, "%010llu 00000 n \n", static_cast<unsigned long long>(offset));
    xref += line;
  }
  xref += "trailer\n<< /Size " + std::to_string(objects_.size() + 1) + " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" +
          std::to_string(table) + "\n%%EOF\n";
  write(xref);
}

}  // namespace host::report::detail
