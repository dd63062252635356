#include "host/report/pages/pdf_writer.h"

#include <QString>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <stdexcept>

#include "base/markup_escape.h"
#include "base/utc_time.h"
#include "host/report/engine/report_error.h"
#include "host/report/engine/usable_cpus.h"
#include "host/report/pages/pdf_numbers.h"
#include "host/report/pages/pdf_text.h"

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
  if (advances[glyph] < 0) advances[glyph] = face.program->advance(glyph);
  return advances[glyph];
}

std::uint32_t PdfWriter::Font::code(std::uint32_t glyph, const std::u32string& characters) {
  auto& first = first_code[glyph];
  if (first >= 0 &&
      (face.program->facts().postscript_outlines || code_characters[static_cast<std::size_t>(first)] == characters)) {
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

PdfWriter::PdfWriter(AtomicFile& file, const QPageLayout& layout, int dpi, DocumentFacts facts,
                     const std::filesystem::path& scratch)
    : outline_(scratch),
      file_(file),
      layout_(layout),
      space_(pdf_page_space(layout, dpi)),
      facts_(std::move(facts)),
      compressor_(kPageLevel, compression_threads()),
      encoder_(space_) {
  const QRectF full = layout.fullRect(QPageLayout::Point);
  width_ = full.width();
  height_ = full.height();
  for (int i = 0; i < kFixedObjects; ++i) new_object();
  // 1.6: fonts with PostScript outlines are embedded as OpenType files.
  write("%PDF-1.6\n%\xe2\xe3\xcf\xd3\n");
}

PdfWriter::~PdfWriter() = default;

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

PdfWriter::Font& PdfWriter::document_font(EncodedFont face) {
  for (const auto& font : fonts_) {
    if (font->face.name == face.name && font->face.italic == face.italic &&
        font->face.synthetic_bold == face.synthetic_bold)
      return *font;
  }
  const auto glyphs = face.program->glyph_count();
  auto font = std::make_unique<Font>();
  font->face = std::move(face);
  font->number = static_cast<int>(fonts_.size()) + 1;
  font->advances.assign(glyphs, -1);
  font->used.assign(glyphs, false);
  font->first_code.assign(glyphs, -1);
  return *fonts_.emplace_back(std::move(font));
}

// The marks read in order, so each code is given as the document first
// shows it, as one encoder writing every page would have given it. Codes
// take the place of their marks; so do the names of the first nine fonts,
// and only a page with a later one is copied.
std::string PdfWriter::resolve(EncodedPage page) {
  auto& codes = encoders_[page.encoder];
  for (auto& face : page.fonts) {
    codes.fonts.push_back(&document_font(std::move(face)));
    codes.codes.emplace_back();
  }
  for (auto& code : page.codes) codes.codes.at(code.font).push_back({code.glyph, std::move(code.characters)});
  auto& content = page.content;
  const auto byte = [&content](std::size_t at) {
    return static_cast<std::size_t>(static_cast<unsigned char>(content[at]));
  };
  // The contents hold no zero byte outside a mark, so the C library's
  // quick scan for a set of bytes finds the marks (and the end).
  static constexpr char kMarks[] = {kFontMark, kCodeMark, '\0'};
  char* const text = content.data();
  std::size_t font = 0;
  bool wider = false;  // a font's name is longer than its mark
  for (std::size_t at = std::strcspn(text, kMarks); at < content.size(); at += std::strcspn(text + at, kMarks)) {
    if (at + 1 >= content.size()) throw std::logic_error("Marca incompleta no conteúdo de uma página do PDF.");
    if (text[at] == kFontMark) {
      font = byte(at + 1);
      const int number = codes.fonts.at(font)->number;
      if (number < 10) {
        text[at] = 'F';
        text[at + 1] = static_cast<char>('0' + number);
      } else {
        wider = true;
      }
      at += 2;
      continue;
    }
    if (at + 3 >= content.size()) throw std::logic_error("Marca incompleta no conteúdo de uma página do PDF.");
    auto& code = codes.codes.at(font).at(byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3));
    if (!code.given) {
      std::string hex;
      hex4(hex, codes.fonts[font]->code(code.glyph, code.characters));
      std::copy(hex.begin(), hex.end(), code.hex);
      code.given = true;
    }
    std::copy(code.hex, code.hex + 4, text + at);
    at += 4;
  }
  if (!wider) return std::move(content);
  std::string out;
  out.reserve(content.size() + 64);
  for (std::size_t at = 0; at < content.size(); ++at) {
    if (content[at] != kFontMark) {
      out += content[at];
      continue;
    }
    out += 'F';
    out += std::to_string(codes.fonts.at(byte(at + 1))->number);
    ++at;
  }
  return out;
}

PageCanvas& PdfWriter::begin_page() {
  encoder_.begin_page();
  return encoder_;
}

void PdfWriter::end_page() { add_page(encoder_.end_page()); }

void PdfWriter::add_page(EncodedPage page) {
  for (const auto& [level, title] : page.outline) outline_.add(level, title, pages_added_);
  ++pages_added_;
  compressor_.push(resolve(std::move(page)));
  fonts_by_page_.push_back(fonts_.size());
  // A few pages in flight keep every worker busy; more would only hold
  // memory.
  write_ready_pages(false);
  while (compressor_.queued() > 2 * compressor_.threads()) write_page(*compressor_.pop(true));
}

void PdfWriter::write_ready_pages(bool wait_all) {
  while (auto packed = compressor_.pop(wait_all)) write_page(*packed);
}

void PdfWriter::write_page(const std::string& packed) {
  const auto fonts = fonts_by_page_.front();
  fonts_by_page_.pop_front();
  while (font_objects_.size() < fonts) font_objects_.push_back(new_object());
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
  const auto& facts = font.face.program->facts();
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
  const auto program = font.face.program->subset(glyphs);
  if (program.empty()) throw ReportError("A fonte " + font.face.name + " não pode ser embutida no PDF.");
  const std::string name = subset_tag(program) + "+" + font.face.name;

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
                                std::to_string(font.face.italic ? 4 + 64 : 4) + " /FontBBox [";
  for (const int value : {facts.x_min, facts.y_min, facts.x_max, facts.y_max}) {
    pdf_number(descriptor_text, value * unit);
    descriptor_text += ' ';
  }
  descriptor_text += "] /ItalicAngle " + std::string(font.face.italic ? "-11" : "0") + " /Ascent ";
  pdf_number(descriptor_text, facts.ascent * unit);
  descriptor_text += " /Descent ";
  pdf_number(descriptor_text, facts.descent * unit);
  descriptor_text += " /CapHeight ";
  pdf_number(descriptor_text, facts.ascent * unit);
  descriptor_text += " /StemV " + std::string(font.face.bold ? "120" : "80") + (cff ? " /FontFile3 " : " /FontFile2 ") +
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

// Entries of the outer level at the top, each with the deeper ones that
// follow it as its children (a deeper entry before any outer one hangs
// from the top). Each item points at the top of its page. The entries are
// read twice, in order: first which are at the top and how many children
// each has, then to write them, so only the top's are held.
int PdfWriter::write_outline() {
  if (outline_.empty()) return 0;
  std::vector<std::size_t> tops;      // by entry index
  std::vector<std::size_t> children;  // by top
  std::size_t index = 0;
  outline_.read([&](std::size_t level, std::string_view, std::size_t) {
    if (level > 0 && !tops.empty()) {
      ++children.back();
    } else {
      tops.push_back(index);
      children.push_back(0);
    }
    ++index;
  });
  const int root = new_object();
  // One object an entry, numbered on from the root's.
  const auto object = [root](std::size_t entry) { return std::to_string(root + 1 + static_cast<int>(entry)); };
  for (std::size_t entry = 0; entry < outline_.size(); ++entry) {
    if (new_object() != root + 1 + static_cast<int>(entry))
      throw std::logic_error("Os marcadores do PDF não têm números seguidos.");
  }
  // A negative count: the item starts closed.
  const auto ends = [&](std::size_t first, std::size_t count) {
    if (count == 0) return std::string();
    return " /First " + object(first) + " 0 R /Last " + object(first + count - 1) + " 0 R /Count -" +
           std::to_string(count);
  };
  std::size_t top = 0, entry = 0, child = 0;
  outline_.read([&](std::size_t, std::string_view title, std::size_t page) {
    std::string keys;
    std::string parent;
    if (top < tops.size() && tops[top] == entry) {
      // Closed: a reader shows the services, each opening to its patients.
      if (top > 0) keys += " /Prev " + object(tops[top - 1]) + " 0 R";
      if (top + 1 < tops.size()) keys += " /Next " + object(tops[top + 1]) + " 0 R";
      keys += ends(entry + 1, children[top]);
      parent = std::to_string(root);
      child = 0;
      ++top;
    } else {
      const auto count = children[top - 1];
      if (child > 0) keys += " /Prev " + object(entry - 1) + " 0 R";
      if (child + 1 < count) keys += " /Next " + object(entry + 1) + " 0 R";
      parent = object(tops[top - 1]);
      ++child;
    }
    begin_object(root + 1 + static_cast<int>(entry));
    write("<< /Title " + text_string(std::string(title)) + " /Parent " + parent + " 0 R" + keys + " /Dest [" +
          std::to_string(pages_.at(page)) + " 0 R /XYZ null null null] >>\nendobj\n");
    ++entry;
  });
  begin_object(root);
  write("<< /Type /Outlines /First " + object(tops.front()) + " 0 R /Last " + object(tops.back()) + " 0 R /Count " +
        std::to_string(tops.size()) + " >>\nendobj\n");
  return root;
}

void PdfWriter::finish() {
  write_ready_pages(true);
  while (font_objects_.size() < fonts_.size()) font_objects_.push_back(new_object());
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
