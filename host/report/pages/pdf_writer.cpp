#include "host/report/pages/pdf_writer.h"

#include <QFont>
#include <QString>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <set>
#include <thread>

#include "base/markup_escape.h"
#include "base/utc_time.h"
#include "host/report/engine/report_error.h"
#include "host/report/engine/usable_cpus.h"
#include "host/report/pages/pdf_numbers.h"

namespace host::report::detail {
namespace {

constexpr int kCatalog = 1, kPageTree = 2, kResources = 3, kInfo = 4, kMetadata = 5, kFixedObjects = 5;
// Chosen by measurement on map pages (see the README's benchmark): the
// pages' text repeats, so level 4 makes files hardly larger than level 6
// (1.05 times) for a seventh less of the whole run's processor time;
// level 1 makes them a fifth larger.
constexpr int kPageLevel = 4;
constexpr int kFontLevel = 9;
// The long lists of the end (page tree, cross-reference table) go to the
// file in pieces of about this size.
constexpr std::size_t kPieceBytes = 64 * 1024;

void hex4(std::string& out, std::uint32_t value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(digits[value >> shift & 0xf]);
}

void utf16_hex(std::string& out, const std::u32string& characters) {
  for (const auto c : characters) {
    if (c >= 0x10000) {
      hex4(out, 0xd800 + ((c - 0x10000) >> 10));
      hex4(out, 0xdc00 + ((c - 0x10000) & 0x3ff));
    } else {
      hex4(out, c);
    }
  }
}

// UTF-16BE with its mark, as PDF text strings are written.
std::string text_string(const std::string& utf8) {
  std::string out = "<FEFF";
  const auto ucs4 = QString::fromStdString(utf8).toUcs4();
  utf16_hex(out, std::u32string(ucs4.begin(), ucs4.end()));
  return out + ">";
}

std::string pdf_date(std::time_t time) {
  const auto t = base::utc_parts(time);
  char text[64];
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02dZ", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec);
  return text;
}

// A subset's name carries six capitals of its own: from its bytes, so the
// same glyphs of the same face always get the same tag and different
// subsets different ones.
std::string subset_tag(const std::string& program) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : program) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  std::string tag;
  for (int i = 0; i < 6; ++i, hash /= 26) tag.push_back(static_cast<char>('A' + hash % 26));
  return tag;
}

unsigned compression_threads() {
  // The layout keeps one core busy; a page compresses in about the time it
  // takes to lay out, so two workers keep up with room to spare.
  return static_cast<unsigned>(std::clamp<std::size_t>(usable_cpus() - 1, 1, 2));
}

std::uint64_t next_serial() {
  static std::atomic<std::uint64_t> serial{0};
  return ++serial;
}

}  // namespace

std::time_t document_time() {
  if (const char* epoch = std::getenv("SOURCE_DATE_EPOCH"); epoch != nullptr && *epoch != '\0') {
    long long seconds = 0;
    const auto end = epoch + std::char_traits<char>::length(epoch);
    if (const auto [at, error] = std::from_chars(epoch, end, seconds);
        error == std::errc() && at == end && seconds >= 0) {
      return static_cast<std::time_t>(seconds);
    }
  }
  return std::time(nullptr);
}

int PdfWriter::Font::advance(std::uint32_t glyph) {
  if (glyph >= advances.size()) return 0;
  if (advances[glyph] < 0) advances[glyph] = program.advance(glyph);
  return advances[glyph];
}

std::uint32_t PdfWriter::Font::code(std::uint32_t glyph, const std::u32string& characters) {
  auto& first = first_code[glyph];
  if (first >= 0 &&
      (program.facts().postscript_outlines || code_characters[static_cast<std::size_t>(first)] == characters)) {
    return code_of(static_cast<std::size_t>(first));
  }
  if (first >= 0) {
    if (const auto found = other_codes.find({glyph, characters}); found != other_codes.end()) return found->second;
  }
  // Past the two bytes of a code (more glyph and text pairs than any
  // report has), the glyph keeps the characters it first showed.
  if (code_glyphs.size() > 0xffff) return first >= 0 ? code_of(static_cast<std::size_t>(first)) : 0u;
  const auto made = static_cast<std::uint32_t>(code_glyphs.size());
  code_glyphs.push_back(glyph);
  code_characters.push_back(characters);
  used[glyph] = true;
  if (first < 0)
    first = static_cast<std::int32_t>(made);
  else
    other_codes.emplace(std::pair{glyph, characters}, made);
  return code_of(made);
}

class PdfWriter::Canvas final : public PageCanvas {
 public:
  explicit Canvas(PdfWriter& writer) : writer_(writer) {}

  void outline(std::size_t level, const std::string& text) override { writer_.add_outline(level, text); }

  void draw_text(const ShapedText& text, QPointF origin) override {
    auto& out = writer_.content_;
    out += "BT 1 0 0 1 ";
    pdf_number(out, writer_.x(origin.x()));
    out += ' ';
    pdf_number(out, writer_.y(origin.y()));
    out += " Tm\n";
    if (text.device_form_owner != writer_.serial_) {
      text.device_form.clear();
      out_ = &text.device_form;
      encode(text);
      text.device_form_owner = writer_.serial_;
      text.let_glyphs_go();
    }
    out += text.device_form;
    out += "ET\n";
  }

  void draw_line(QPointF from, QPointF to, double width) override {
    auto& out = writer_.content_;
    pdf_number(out, width * writer_.scale_);
    out += " w ";
    pdf_number(out, writer_.x(from.x()));
    out += ' ';
    pdf_number(out, writer_.y(from.y()));
    out += " m ";
    pdf_number(out, writer_.x(to.x()));
    out += ' ';
    pdf_number(out, writer_.y(to.y()));
    out += " l S\n";
  }

  void fill_rects(std::span<const QRectF> rects) override {
    if (rects.empty()) return;
    auto& out = writer_.content_;
    for (const auto& rect : rects) {
      pdf_number(out, writer_.x(rect.left()));
      out += ' ';
      pdf_number(out, writer_.y(rect.top()));
      out += ' ';
      pdf_number(out, rect.width() * writer_.scale_);
      out += ' ';
      pdf_number(out, -rect.height() * writer_.scale_);
      out += " re\n";
    }
    out += "f\n";
  }

 private:
  // The text's operators from its origin on: each run's font, its glyphs'
  // codes and the moves between them.
  void encode(const ShapedText& text) {
    line_x_ = line_y_ = 0;
    // Left to right as the runs show, whatever order the faces came in:
    // readers that keep the order of the page's contents read the line
    // as it is seen.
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
      Font* font = writer_.font_for(raw);
      // Text no installed font covers: Qt shapes it with a stand-in that
      // has no outlines; the glyphs are drawn as a face's missing-glyph
      // box, and the text stays what was written.
      const bool missing = font == nullptr;
      if (missing) font = &writer_.missing_glyph_font(raw);
      const auto& clusters = text.clusters.at(static_cast<std::size_t>(r));
      auto positions = run.positions();
      if (missing) {
        // Box after box at the face's own advance: readers see one word
        // where the stand-in's wider spacing would read as gaps.
        const double box = font->advance(0) * raw.pixelSize() / font->program.facts().units_per_em;
        for (qsizetype i = 1; i < positions.size(); ++i) positions[i].setX(positions[i - 1].x() + box);
      }
      draw_run(*font, missing, raw.pixelSize(), glyphs, positions, clusters);
    }
  }

  void draw_run(Font& font, bool missing, double size, const QList<quint32>& glyphs, const QList<QPointF>& positions,
                const std::vector<GlyphCluster>& clusters) {
    auto& out = *out_;
    out += "/F";
    out += std::to_string(font.number);
    out += ' ';
    pdf_number(out, size * writer_.scale_);
    out += " Tf";
    if (font.synthetic_bold) {
      // As Qt draws such a face: its outlines stroked as well as filled.
      out += " 2 Tr ";
      pdf_number(out, size * writer_.scale_ / 30);
      out += " w";
    }
    out += '\n';
    per_unit_ = size / font.program.facts().units_per_em;
    size_ = size;
    open_ = false;
    for (const auto& cluster : clusters) {
      const auto end = std::min<std::size_t>(cluster.first + cluster.count, static_cast<std::size_t>(glyphs.size()));
      if (cluster.first >= end) continue;
      const auto glyph_at = [&](std::size_t i) {
        const auto glyph = missing ? 0u : glyphs[static_cast<qsizetype>(i)];
        return glyph < font.used.size() ? glyph : 0u;  // no such glyph in the face: its missing-glyph box
      };
      // The cluster's characters spread over its glyphs in order, the last
      // glyph taking what is left; a reader that honours marked text reads
      // a cluster of several glyphs from its mark, which keeps the order of
      // the characters where the glyphs go in another (a vowel drawn
      // before its consonant).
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
        if (k < characters.size()) {
          shown = k + 1 == glyph_count ? characters.substr(k) : characters.substr(k, 1);
        }
        const auto glyph = glyph_at(i);
        show(font, font.code(glyph, shown), glyph, positions[static_cast<qsizetype>(i)]);
      }
      if (marked) {
        close();
        out += "EMC\n";
      }
    }
    close();
    if (font.synthetic_bold) out += "0 Tr\n";
  }

  // Glyph after glyph in one TJ, with the difference between where the
  // face's own advance would put the next and where the shaping put it
  // (kerning), in thousandths of the size; a new position where the line
  // moves up or down (marks).
  void show(Font& font, std::uint32_t code, std::uint32_t glyph, QPointF at) {
    auto& out = *out_;
    if (open_ && std::abs(at.y() - pen_.y()) < 0.01) {
      const auto adjust = std::lround((pen_.x() - at.x()) / size_ * 1000);
      if (std::abs(adjust) < 100000) {
        if (adjust != 0) {
          out += "> ";
          out += std::to_string(adjust);
          out += " <";
        }
        hex4(out, code);
        pen_ = QPointF(at.x() + font.advance(glyph) * per_unit_, at.y());
        return;
      }
    }
    close();
    // From the last glyph that began a TJ, in hundredths of a point, so the
    // moves add up to where each glyph is without rounding drift.
    const auto to_x = std::llround(at.x() * writer_.scale_ * 100), to_y = std::llround(-at.y() * writer_.scale_ * 100);
    pdf_hundredths(out, to_x - line_x_);
    out += ' ';
    pdf_hundredths(out, to_y - line_y_);
    out += " Td [<";
    line_x_ = to_x;
    line_y_ = to_y;
    hex4(out, code);
    open_ = true;
    pen_ = QPointF(at.x() + font.advance(glyph) * per_unit_, at.y());
  }

  void close() {
    if (!open_) return;
    *out_ += ">] TJ\n";
    open_ = false;
  }

  PdfWriter& writer_;
  std::string* out_{nullptr};
  std::vector<qsizetype> order_;
  bool open_{false};
  long long line_x_{0}, line_y_{0};
  QPointF pen_;
  double per_unit_{1}, size_{1};
};

PdfWriter::PdfWriter(AtomicFile& file, const QPageLayout& layout, int dpi, DocumentFacts facts)
    : file_(file),
      layout_(layout),
      scale_(72.0 / dpi),
      facts_(std::move(facts)),
      serial_(next_serial()),
      compressor_(kPageLevel, compression_threads()) {
  const QRectF full = layout.fullRect(QPageLayout::Point);
  const QRectF paint = layout.paintRect(QPageLayout::Point);
  width_ = full.width();
  height_ = full.height();
  left_ = paint.left();
  top_ = full.height() - paint.top();
  for (int i = 0; i < kFixedObjects; ++i) new_object();
  // 1.6: fonts with PostScript outlines are embedded as OpenType files.
  write("%PDF-1.6\n%\xe2\xe3\xcf\xd3\n");
}

PdfWriter::~PdfWriter() = default;

double PdfWriter::x(double device) const { return left_ + device * scale_; }
double PdfWriter::y(double device) const { return top_ - device * scale_; }

int PdfWriter::new_object() { return objects_.add(); }

void PdfWriter::expect_pages(int pages) {
  if (pages <= 0) return;
  const auto count = static_cast<std::size_t>(pages);
  // Two objects a page (its contents and itself), the fixed ones and a
  // few fonts.
  objects_.reserve(kFixedObjects + 2 * count + 64);
  pages_.reserve(count);
}

void PdfWriter::write(std::string_view bytes) {
  file_.write(bytes);
  offset_ += bytes.size();
}

void PdfWriter::begin_object(int object) {
  objects_.set(object, offset_);
  write(std::to_string(object) + " 0 obj\n");
}

void PdfWriter::write_stream(int object, const std::string& data, const std::string& extra_keys) {
  const auto packed = deflate_stream(data, kFontLevel);
  begin_object(object);
  write("<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode" + extra_keys + " >>\nstream\n");
  write(packed);
  write("\nendstream\nendobj\n");
}

PdfWriter::Font* PdfWriter::font_for(const QRawFont& raw) {
  for (const auto& [seen, font] : font_index_) {
    if (seen == raw) return font;
  }
  auto program = FontProgram::open(raw);
  Font* found = nullptr;
  if (program) {
    // One font per face, whatever the sizes it is drawn in; a face Qt
    // emboldens itself is a font of its own.
    std::string name;
    for (const auto c : (raw.familyName() + raw.styleName()).toStdString()) {
      if (std::isalnum(static_cast<unsigned char>(c))) name.push_back(c);
    }
    const bool italic = raw.style() != QFont::StyleNormal;
    const bool bold = raw.weight() >= QFont::DemiBold;
    const bool synthetic_bold = bold && program->facts().weight_class < 600;
    if (synthetic_bold) name += "Bold";
    for (const auto& font : fonts_) {
      if (font->name == name && font->italic == italic && font->synthetic_bold == synthetic_bold) found = font.get();
    }
    if (found == nullptr) {
      auto font = std::make_unique<Font>(Font{std::move(*program),
                                              static_cast<int>(fonts_.size()) + 1,
                                              name,
                                              italic,
                                              bold,
                                              synthetic_bold,
                                              {},
                                              {},
                                              {},
                                              {},
                                              {},
                                              {}});
      font->advances.assign(font->program.glyph_count(), -1);
      font->used.assign(font->program.glyph_count(), false);
      font->first_code.assign(font->program.glyph_count(), -1);
      found = font.get();
      fonts_.push_back(std::move(font));
      font_objects_.push_back(new_object());
    }
  }
  font_index_.emplace_back(raw, found);
  return found;
}

PdfWriter::Font& PdfWriter::missing_glyph_font(const QRawFont& raw) {
  if (missing_glyphs_ == nullptr) {
    missing_glyphs_ = fonts_.empty() ? nullptr : fonts_.front().get();
    if (missing_glyphs_ == nullptr) {
      QFont face(QStringLiteral("DejaVu Sans"));
      face.setPixelSize(std::max(1, static_cast<int>(raw.pixelSize())));
      missing_glyphs_ = font_for(QRawFont::fromFont(face));
    }
    if (missing_glyphs_ == nullptr) throw ReportError("Nenhuma fonte instalada pode ser embutida no PDF.");
  }
  return *missing_glyphs_;
}

PageCanvas& PdfWriter::begin_page() {
  ++pages_begun_;
  content_.clear();
  content_ += "0 G 0 g\n";
  if (!canvas_) canvas_ = std::make_unique<Canvas>(*this);
  return *canvas_;
}

void PdfWriter::end_page() {
  compressor_.push(std::move(content_));
  content_ = std::string();
  // A few pages in flight keep every worker busy; more would only hold
  // memory.
  write_ready_pages(false);
  while (compressor_.queued() > 2 * compressor_.threads()) write_page(*compressor_.pop(true));
}

void PdfWriter::write_ready_pages(bool wait_all) {
  while (auto packed = compressor_.pop(wait_all)) write_page(*packed);
}

void PdfWriter::write_page(const std::string& packed) {
  const int contents = new_object();
  begin_object(contents);
  write("<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n");
  write(packed);
  write("\nendstream\nendobj\n");
  const int page = new_object();
  begin_object(page);
  std::string dictionary = "<< /Type /Page /Parent 2 0 R /Resources 3 0 R /MediaBox [0 0 ";
  pdf_number(dictionary, width_);
  dictionary += ' ';
  pdf_number(dictionary, height_);
  dictionary += "] /Contents " + std::to_string(contents) + " 0 R >>\nendobj\n";
  write(dictionary);
  pages_.push_back(page);
}

void PdfWriter::write_font(Font& font, int object) {
  const auto& facts = font.program.facts();
  const double unit = 1000.0 / facts.units_per_em;
  const bool cff = facts.postscript_outlines;
  std::set<std::uint32_t> glyphs(font.code_glyphs.begin(), font.code_glyphs.end());
  std::map<std::uint32_t, std::size_t> entries;  // by code
  for (std::size_t entry = 0; entry < font.code_glyphs.size(); ++entry) entries.emplace(font.code_of(entry), entry);
  std::string widths;
  for (const auto& [code, entry] : entries) {
    widths += std::to_string(code) + " [";
    pdf_number(widths, font.advance(font.code_glyphs[entry]) * unit);
    widths += "] ";
  }
  const auto program = font.program.subset(glyphs);
  if (program.empty()) throw ReportError("A fonte " + font.name + " não pode ser embutida no PDF.");
  const std::string name = subset_tag(program) + "+" + font.name;

  const int descendant = new_object(), descriptor = new_object(), file = new_object(), unicode = new_object(),
            glyph_map = cff ? 0 : new_object();
  begin_object(object);
  write("<< /Type /Font /Subtype /Type0 /BaseFont /" + name + " /Encoding /Identity-H /DescendantFonts [" +
        std::to_string(descendant) + " 0 R] /ToUnicode " + std::to_string(unicode) + " 0 R >>\nendobj\n");

  begin_object(descendant);
  write("<< /Type /Font /Subtype /" + std::string(cff ? "CIDFontType0" : "CIDFontType2") + " /BaseFont /" + name +
        " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> /FontDescriptor " +
        std::to_string(descriptor) + " 0 R" + (cff ? "" : " /CIDToGIDMap " + std::to_string(glyph_map) + " 0 R") +
        " /W [" + widths + "] >>\nendobj\n");

  std::string descriptor_text = "<< /Type /FontDescriptor /FontName /" + name + " /Flags " +
                                std::to_string(font.italic ? 4 + 64 : 4) + " /FontBBox [";
  for (const int value : {facts.x_min, facts.y_min, facts.x_max, facts.y_max}) {
    pdf_number(descriptor_text, value * unit);
    descriptor_text += ' ';
  }
  descriptor_text += "] /ItalicAngle " + std::string(font.italic ? "-11" : "0") + " /Ascent ";
  pdf_number(descriptor_text, facts.ascent * unit);
  descriptor_text += " /Descent ";
  pdf_number(descriptor_text, facts.descent * unit);
  descriptor_text += " /CapHeight ";
  pdf_number(descriptor_text, facts.ascent * unit);
  descriptor_text += " /StemV " + std::string(font.bold ? "120" : "80") + (cff ? " /FontFile3 " : " /FontFile2 ") +
                     std::to_string(file) + " 0 R >>\nendobj\n";
  begin_object(descriptor);
  write(descriptor_text);

  write_stream(file, program, cff ? " /Subtype /OpenType" : " /Length1 " + std::to_string(program.size()));

  if (!cff) {
    std::string map;
    map.reserve(2 * font.code_glyphs.size());
    for (const auto glyph : font.code_glyphs) {
      map.push_back(static_cast<char>(glyph >> 8 & 0xff));
      map.push_back(static_cast<char>(glyph & 0xff));
    }
    write_stream(glyph_map, map);
  }

  std::vector<std::pair<std::uint32_t, std::size_t>> shown;
  for (const auto& [code, entry] : entries) {
    if (!font.code_characters[entry].empty()) shown.emplace_back(code, entry);
  }
  std::string cmap =
      "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
      "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
      "/CMapName /Adobe-Identity-UCS def /CMapType 2 def\n"
      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n";
  for (std::size_t from = 0; from < shown.size(); from += 100) {
    const std::size_t to = std::min(shown.size(), from + 100);
    cmap += std::to_string(to - from) + " beginbfchar\n";
    for (std::size_t i = from; i < to; ++i) {
      cmap += '<';
      hex4(cmap, shown[i].first);
      cmap += "> <";
      utf16_hex(cmap, font.code_characters[shown[i].second]);
      cmap += ">\n";
    }
    cmap += "endbfchar\n";
  }
  cmap += "endcmap CMapName currentdict /CMap defineresource pop end end\n";
  write_stream(unicode, cmap);
}

void PdfWriter::write_metadata() {
  const std::string created = base::utc_iso_seconds(facts_.created);
  const std::string xmp =
      "<?xpacket begin=\"\xef\xbb\xbf\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
      "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
      "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n"
      "<dc:format>application/pdf</dc:format>\n"
      "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
      base::markup_escaped(facts_.title) +
      "</rdf:li></rdf:Alt></dc:title>\n"
      "<xmp:CreatorTool>VMQ35000</xmp:CreatorTool>\n"
      "<xmp:CreateDate>" +
      created +
      "</xmp:CreateDate>\n"
      "<xmp:ModifyDate>" +
      created +
      "</xmp:ModifyDate>\n"
      "<xmp:MetadataDate>" +
      created +
      "</xmp:MetadataDate>\n"
      "<pdf:Producer>" +
      base::markup_escaped(facts_.producer) +
      "</pdf:Producer>\n"
      "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
  // Left uncompressed, as readers that look for metadata without parsing
  // the file expect.
  begin_object(kMetadata);
  write("<< /Type /Metadata /Subtype /XML /Length " + std::to_string(xmp.size()) + " >>\nstream\n");
  write(xmp);
  write("\nendstream\nendobj\n");
}

void PdfWriter::add_outline(std::size_t level, const std::string& title) {
  if (pages_begun_ == 0) return;
  outline_.push_back({level, title, pages_begun_ - 1});
}

// Entries of the outer level at the top, each with the deeper ones that
// follow it as its children (a deeper entry before any outer one hangs
// from the top). Each item points at the top of its page.
int PdfWriter::write_outline() {
  if (outline_.empty()) return 0;
  struct Item {
    int object{0};
    int parent{0};
    std::string title;
    std::size_t page{0};
    std::vector<std::size_t> children;
  };
  std::vector<Item> items;
  std::vector<std::size_t> top;
  std::optional<std::size_t> last_top;
  const int root = new_object();
  for (const auto& entry : outline_) {
    Item item{new_object(), root, entry.title, entry.page, {}};
    const std::size_t index = items.size();
    if (entry.level > 0 && last_top) {
      item.parent = items[*last_top].object;
      items[*last_top].children.push_back(index);
    } else {
      top.push_back(index);
      last_top = index;
    }
    items.push_back(std::move(item));
  }
  const auto siblings = [&](const std::vector<std::size_t>& list, std::size_t at) {
    std::string keys;
    if (at > 0) keys += " /Prev " + std::to_string(items[list[at - 1]].object) + " 0 R";
    if (at + 1 < list.size()) keys += " /Next " + std::to_string(items[list[at + 1]].object) + " 0 R";
    return keys;
  };
  // A negative count: the item starts closed.
  const auto ends = [&](const std::vector<std::size_t>& list, bool closed) {
    if (list.empty()) return std::string();
    return " /First " + std::to_string(items[list.front()].object) + " 0 R /Last " +
           std::to_string(items[list.back()].object) + " 0 R /Count " + (closed ? "-" : "") +
           std::to_string(list.size());
  };
  const auto write_item = [&](const Item& item, const std::string& keys) {
    begin_object(item.object);
    write("<< /Title " + text_string(item.title) + " /Parent " + std::to_string(item.parent) + " 0 R" + keys +
          ends(item.children, true) + " /Dest [" + std::to_string(pages_.at(item.page)) +
          " 0 R /XYZ null null null] >>\nendobj\n");
  };
  for (std::size_t t = 0; t < top.size(); ++t) {
    const auto& parent = items[top[t]];
    write_item(parent, siblings(top, t));
    // Closed: a reader shows the services, each opening to its patients.
    for (std::size_t c = 0; c < parent.children.size(); ++c)
      write_item(items[parent.children[c]], siblings(parent.children, c));
  }
  begin_object(root);
  write("<< /Type /Outlines" + ends(top, false) + " >>\nendobj\n");
  return root;
}

void PdfWriter::finish() {
  write_ready_pages(true);
  std::string fonts;
  for (std::size_t i = 0; i < fonts_.size(); ++i) {
    write_font(*fonts_[i], font_objects_[i]);
    fonts += "/F" + std::to_string(fonts_[i]->number) + " " + std::to_string(font_objects_[i]) + " 0 R ";
  }
  begin_object(kResources);
  write("<< /ProcSet [/PDF /Text] /Font << " + fonts + ">> >>\nendobj\n");
  // The page list and the table are written in pieces: whole, they would
  // hold tens of bytes a page at the end of a long report.
  begin_object(kPageTree);
  std::string piece = "<< /Type /Pages /Kids [";
  for (const int page : pages_) {
    piece += std::to_string(page);
    piece += " 0 R ";
    if (piece.size() >= kPieceBytes) {
      write(piece);
      piece.clear();
    }
  }
  piece += "] /Count " + std::to_string(pages_.size()) + " >>\nendobj\n";
  write(piece);
  const int outline = write_outline();
  begin_object(kCatalog);
  // Readers and screen readers speak the pages in the language they are in.
  write("<< /Type /Catalog /Pages 2 0 R /Metadata 5 0 R /Lang (pt-BR)" +
        (outline == 0 ? std::string() : " /Outlines " + std::to_string(outline) + " 0 R /PageMode /UseOutlines") +
        " >>\nendobj\n");
  begin_object(kInfo);
  write("<< /Title " + text_string(facts_.title) + " /Creator " + text_string("VMQ35000") + " /Producer " +
        text_string(facts_.producer) + " /CreationDate (" + pdf_date(facts_.created) + ") /ModDate (" +
        pdf_date(facts_.created) + ") >>\nendobj\n");
  write_metadata();

  const auto table = offset_;
  const auto objects = objects_.size();
  std::string xref = "xref\n0 " + std::to_string(objects + 1) + "\n0000000000 65535 f \n";
  for (std::size_t object = 1; object <= objects; ++object) {
    char line[24];
    std::snprintf(line, sizeof line, "%010llu 00000 n \n",
                  static_cast<unsigned long long>(objects_.at(static_cast<int>(object))));
    xref += line;
    if (xref.size() >= kPieceBytes) {
      write(xref);
      xref.clear();
    }
  }
  xref += "trailer\n<< /Size " + std::to_string(objects + 1) + " /Root 1 0 R /Info 4 0 R >>\nstartxref\n" +
          std::to_string(table) + "\n%%EOF\n";
  write(xref);
}

}  // namespace host::report::detail
