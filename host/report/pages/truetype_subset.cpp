/*
 * Builds a reduced TrueType file from the raw tables a QRawFont hands out, and reads the font's
 * measurements from the same tables. The big-endian readers at the top serve all three public
 * functions. In subset_font, the wanted glyphs first grow into a closed set through
 * add_components, then the outlines and their offset table are rewritten together, and last the
 * directory and the tables are laid out. Glyph numbers never change, so the metrics and the other
 * tables copied from the font stay valid as they are.
 */
#include "host/report/pages/truetype_subset.h"

#include <QByteArray>

#include <map>
#include <vector>

namespace host::report::detail {
namespace {

// A read outside the table gives 0 instead of failing, so a truncated table reads as zeros and
// callers check sizes only where zero would mislead them.
std::uint32_t u16(const QByteArray& data, int at) {
  if (at < 0 || at + 2 > data.size()) return 0;
  return static_cast<std::uint32_t>(static_cast<unsigned char>(data[at]) << 8 | static_cast<unsigned char>(data[at + 1]));
}
// The cast through 16 bits restores the sign: 0xFFFF becomes -1, not 65535.
int s16(const QByteArray& data, int at) { return static_cast<std::int16_t>(u16(data, at)); }
std::uint32_t u32(const QByteArray& data, int at) { return u16(data, at) << 16 | u16(data, at + 2); }

void put16(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value >> 8 & 0xff));
  out.push_back(static_cast<char>(value & 0xff));
}
void put32(std::string& out, std::uint32_t value) {
  put16(out, value >> 16);
  put16(out, value & 0xffff);
}

// Sum of the table's big-endian 32-bit words, wrapping on overflow. A short tail counts as if
// padded with zeros, which matches the padding written to the file: bytes 00 00 00 01 02 give 1 +
// 0x02000000.
std::uint32_t checksum(const std::string& table) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < table.size(); i += 4) {
    std::uint32_t word = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      word = word << 8 | (i + k < table.size() ? static_cast<unsigned char>(table[i + k]) : 0u);
    }
    sum += word;
  }
  return sum;
}

// Only refers to the outline table, so that table must outlive it.
struct Glyphs {
  const QByteArray& glyf;
  std::vector<std::uint32_t> offsets;  // numGlyphs + 1
  QByteArray data(std::uint32_t glyph) const {
    // The last offset is just an end mark, hence the +1. Equal offsets mean a glyph with no
    // outline, such as a space.
    if (glyph + 1 >= offsets.size() || offsets[glyph + 1] < offsets[glyph]) return {};
    return glyf.mid(static_cast<int>(offsets[glyph]), static_cast<int>(offsets[glyph + 1] - offsets[glyph]));
  }
};

// The glyphs a composite glyph is made of.
void add_components(const Glyphs& glyphs, std::uint32_t glyph, std::set<std::uint32_t>& used) {
  const QByteArray data = glyphs.data(glyph);
  // A negative contour count marks a composite glyph; its component records start after the
  // 10-byte header.
  if (data.size() < 10 || s16(data, 0) >= 0) return;
  constexpr std::uint32_t kWords = 0x0001, kScale = 0x0008, kMore = 0x0020, kXYScale = 0x0040, kTwoByTwo = 0x0080;
  int at = 10;
  // Starting with the "more" flag set lets the first record in; after that each record says
  // whether another follows.
  for (std::uint32_t flags = kMore; (flags & kMore) != 0 && at + 4 <= data.size();) {
    flags = u16(data, at);
    const std::uint32_t component = u16(data, at + 2);
    // Records vary in length: flags 0x0029 (words, scale, more) take 4 + 4 + 2 = 10 bytes. A wrong
    // step here would read the next component's number from the wrong place.
    at += 4 + ((flags & kWords) != 0 ? 4 : 2);
    if ((flags & kScale) != 0) at += 2;
    else if ((flags & kXYScale) != 0) at += 4;
    else if ((flags & kTwoByTwo) != 0) at += 8;
    // Going down only into newly inserted glyphs ends the recursion even if components refer to
    // each other in a circle.
    if (used.insert(component).second) add_components(glyphs, component, used);
  }
}

}  // namespace

std::optional<FontFacts> font_facts(const QRawFont& font) {
  const QByteArray head = font.fontTable("head");
  const QByteArray hhea = font.fontTable("hhea");
  // These sizes cover every fixed offset read below, so no zero comes from a short table.
  if (head.size() < 54 || hhea.size() < 36 || font.fontTable("glyf").isEmpty()) return std::nullopt;
  FontFacts facts;
  facts.units_per_em = static_cast<int>(u16(head, 18));
  if (facts.units_per_em <= 0) return std::nullopt;
  facts.x_min = s16(head, 36);
  facts.y_min = s16(head, 38);
  facts.x_max = s16(head, 40);
  facts.y_max = s16(head, 42);
  facts.ascent = s16(hhea, 4);
  facts.descent = s16(hhea, 6);
  return facts;
}

std::vector<int> glyph_advances(const QRawFont& font) {
  const QByteArray hhea = font.fontTable("hhea");
  const QByteArray hmtx = font.fontTable("hmtx");
  const QByteArray maxp = font.fontTable("maxp");
  const std::uint32_t metrics = u16(hhea, 34);
  std::vector<int> advances(u16(maxp, 4), 0);
  // Without this, metrics - 1 would wrap around to a huge number.
  if (metrics == 0) return advances;
  for (std::uint32_t glyph = 0; glyph < advances.size(); ++glyph) {
    // Glyphs past the last full entry share its advance: with 3 entries, glyph 7 reads entry 2, at
    // byte 8.
    advances[glyph] = static_cast<int>(u16(hmtx, static_cast<int>(4 * std::min(glyph, metrics - 1))));
  }
  return advances;
}

std::string subset_font(const QRawFont& font, const std::set<std::uint32_t>& wanted) {
  const QByteArray head = font.fontTable("head");
  const QByteArray maxp = font.fontTable("maxp");
  const QByteArray loca = font.fontTable("loca");
  const QByteArray glyf = font.fontTable("glyf");
  if (head.size() < 54 || maxp.size() < 6 || loca.isEmpty() || glyf.isEmpty()) return {};
  const std::uint32_t count = u16(maxp, 4);
  const bool long_offsets = s16(head, 50) != 0;
  Glyphs glyphs{glyf, {}};
  for (std::uint32_t i = 0; i <= count; ++i) {
    // Short offsets are stored halved, so 100 means byte 200. One entry more than the glyph count
    // closes the last glyph.
    glyphs.offsets.push_back(long_offsets ? u32(loca, static_cast<int>(4 * i)) : 2 * u16(loca, static_cast<int>(2 * i)));
  }
  std::set<std::uint32_t> used{0};
  for (const auto glyph : wanted) {
    // A glyph already brought in as a component had its own components added then.
    if (glyph < count && used.insert(glyph).second) add_components(glyphs, glyph, used);
  }

  std::string new_glyf, new_loca;
  for (std::uint32_t glyph = 0; glyph < count; ++glyph) {
    // Unused glyphs get an offset too, equal to the next one's, which makes them empty. If glyph 0
    // has 10 bytes and glyph 1 is unused, the offsets of glyphs 0, 1 and 2 are 0, 12 and 12.
    put32(new_loca, static_cast<std::uint32_t>(new_glyf.size()));
    if (!used.contains(glyph)) continue;
    const QByteArray data = glyphs.data(glyph);
    new_glyf.append(data.constData(), static_cast<std::size_t>(data.size()));
    while (new_glyf.size() % 4 != 0) new_glyf.push_back('\0');
  }
  put32(new_loca, static_cast<std::uint32_t>(new_glyf.size()));
  std::string new_head(head.constData(), static_cast<std::size_t>(head.size()));
  new_head[50] = 0;
  new_head[51] = 1;                            // long loca offsets
  for (int i = 8; i < 12; ++i) new_head[static_cast<std::size_t>(i)] = 0;  // checkSumAdjustment, not needed in a PDF

  std::map<std::string, std::string> tables{{"head", new_head}, {"glyf", new_glyf}, {"loca", new_loca}};
  for (const char* tag : {"cmap", "cvt ", "fpgm", "hhea", "hmtx", "maxp", "prep"}) {
    const QByteArray table = font.fontTable(tag);
    if (!table.isEmpty()) tables.emplace(tag, std::string(table.constData(), static_cast<std::size_t>(table.size())));
  }

  std::string out;
  const auto tables_count = static_cast<std::uint32_t>(tables.size());
  std::uint32_t power = 1, selector = 0;
  // Finds the largest power of two within the table count for the directory's search fields: 9
  // tables give power 8 and selector 3, written as 128, 3 and 16.
  while (power * 2 <= tables_count) {
    power *= 2;
    ++selector;
  }
  put32(out, 0x00010000);
  put16(out, tables_count);
  put16(out, power * 16);
  put16(out, selector);
  put16(out, tables_count * 16 - power * 16);
  // Tables start after the 12-byte header and one 16-byte record each: 172 for 10 tables.
  auto offset = static_cast<std::uint32_t>(12 + 16 * tables.size());
  for (const auto& [tag, table] : tables) {  // std::map: tags in the sorted order the format asks for
    out += tag;
    put32(out, checksum(table));
    put32(out, offset);
    // The length is the real one while the offset moves on by the padded size: 5 bytes are
    // recorded as 5 but take 8.
    put32(out, static_cast<std::uint32_t>(table.size()));
    offset += static_cast<std::uint32_t>((table.size() + 3) / 4 * 4);
  }
  // Must follow the same order and padding as the directory loop, or the offsets recorded there
  // point elsewhere.
  for (const auto& entry : tables) {
    out += entry.second;
    while (out.size() % 4 != 0) out.push_back('\0');
  }
  return out;
}

}  // namespace host::report::detail
