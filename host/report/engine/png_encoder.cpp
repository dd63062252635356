#include "host/report/engine/png_encoder.h"

#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstring>


namespace host::report::detail {
namespace {

void put32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift & 0xff));
}

void chunk(std::string& out, const char* type, const std::string& data) {
  put32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.append(type, 4);
  out += data;
  const auto crc = crc32(0, reinterpret_cast<const Bytef*>(out.data() + start), static_cast<uInt>(out.size() - start));
  put32(out, static_cast<std::uint32_t>(crc));
}

// Deflate's fixed codes (RFC 1951, 3.2.6), bit-reversed as the stream
// sends them, and its length and distance tables.
struct Code {
  std::uint32_t bits{0};
  int length{0};
};
constexpr std::uint32_t reversed(std::uint32_t code, int length) {
  std::uint32_t out = 0;
  for (int i = 0; i < length; ++i) out |= (code >> i & 1U) << (length - 1 - i);
  return out;
}
constexpr std::array<Code, 288> fixed_literal_codes() {
  std::array<Code, 288> codes{};
  for (std::uint32_t symbol = 0; symbol < 288; ++symbol) {
    Code code;
    if (symbol < 144) code = {0x30 + symbol, 8};
    else if (symbol < 256) code = {0x190 + symbol - 144, 9};
    else if (symbol < 280) code = {symbol - 256, 7};
    else code = {0xc0 + symbol - 280, 8};
    codes[symbol] = {reversed(code.bits, code.length), code.length};
  }
  return codes;
}
constexpr auto kLiteral = fixed_literal_codes();
constexpr std::array<int, 29> kLengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                          31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<int, 29> kLengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<int, 30> kDistanceBase{1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                            33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                            1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<int, 30> kDistanceExtra{0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr int kMaxMatch = 258;
constexpr std::size_t kWindow = 32768;

// A match's codes put together once: symbol and extra bits in one word.
struct Packed {
  std::uint64_t bits{0};
  int length{0};
};
Packed packed_length(int length) {
  int index = 28;
  while (kLengthBase[static_cast<std::size_t>(index)] > length) --index;
  const auto& code = kLiteral[static_cast<std::size_t>(257 + index)];
  const auto extra = static_cast<std::uint64_t>(length - kLengthBase[static_cast<std::size_t>(index)]);
  return {code.bits | extra << code.length, code.length + kLengthExtra[static_cast<std::size_t>(index)]};
}
Packed packed_distance(std::size_t distance) {
  int index = 29;
  while (static_cast<std::size_t>(kDistanceBase[static_cast<std::size_t>(index)]) > distance) --index;
  const auto extra = static_cast<std::uint64_t>(distance - static_cast<std::size_t>(kDistanceBase[static_cast<std::size_t>(index)]));
  return {reversed(static_cast<std::uint32_t>(index), 5) | extra << 5, 5 + kDistanceExtra[static_cast<std::size_t>(index)]};
}
const std::array<Packed, kMaxMatch + 1>& length_codes() {
  static const auto table = [] {
    std::array<Packed, kMaxMatch + 1> codes{};
    for (int length = 3; length <= kMaxMatch; ++length) codes[static_cast<std::size_t>(length)] = packed_length(length);
    return codes;
  }();
  return table;
}

class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  void put(std::uint64_t bits, int length) {
    buffer_ |= bits << count_;
    count_ += length;
    while (count_ >= 8) {
      out_.push_back(static_cast<char>(buffer_ & 0xff));
      buffer_ >>= 8;
      count_ -= 8;
    }
  }
  void literal(unsigned char byte) { put(kLiteral[byte].bits, kLiteral[byte].length); }
  void finish() {
    if (count_ > 0) out_.push_back(static_cast<char>(buffer_ & 0xff));
    buffer_ = 0;
    count_ = 0;
  }

 private:
  std::string& out_;
  std::uint64_t buffer_{0};
  int count_{0};
};

// `count` bytes that repeat those `distance` back, the first already sent
// or known to the decoder: matches of at most 258, none shorter than 3.
void repeat(BitWriter& bits, const Packed& distance, std::size_t count, const unsigned char* bytes) {
  const auto& lengths = length_codes();
  while (count >= 3) {
    const std::size_t length = count <= kMaxMatch ? count : std::min<std::size_t>(kMaxMatch, count - 3);
    const auto& code = lengths[length];
    bits.put(code.bits, code.length);
    bits.put(distance.bits, distance.length);
    count -= length;
    bytes += length;
  }
  for (; count > 0; --count) bits.literal(*bytes++);
}

// A row's grey bytes as runs: each new value once, its repeats as a match
// one back.
void runs(BitWriter& bits, const Packed& one_back, const unsigned char* row, std::size_t size) {
  std::size_t at = 0;
  while (at < size) {
    const unsigned char value = row[at];
    std::size_t end = at + 1;
    while (end < size && row[end] == value) ++end;
    bits.literal(value);
    repeat(bits, one_back, end - at - 1, row + at + 1);
    at = end;
  }
}

}  // namespace

// A page is white with black text and lines: most rows are blank or repeat
// the row above, and the rest are long runs of white. The stream says so
// directly, with deflate's fixed codes: a row like the one above is a copy
// of it (a match one row back), any other row its runs. That costs a
// comparison per row where a general deflate searches every byte, and the
// files come out smaller than its run-length mode's.
std::string encode_page_png(const QImage& page) {
  // Black on white: any one channel is the grey.
  const QImage rgb = page.format() == QImage::Format_RGB32 ? page : page.convertToFormat(QImage::Format_RGB32);
  const auto width = static_cast<std::size_t>(rgb.width());
  const auto height = static_cast<std::size_t>(rgb.height());
  const std::size_t stride = width + 1;  // filter byte 0 (the row as it is), then the row
  const bool copies = stride <= kWindow;  // a row back must be within deflate's window

  std::string packed;
  packed.reserve(64 * 1024);
  packed.append("\x78\x01", 2);  // deflate, 32 KiB window, no dictionary
  BitWriter bits(packed);
  bits.put(0b011, 3);  // the last block, fixed codes
  const auto one_back = packed_distance(1);
  const auto row_back = copies ? packed_distance(stride) : Packed{};
  std::string row(stride, '\0');
  auto* grey = reinterpret_cast<unsigned char*>(row.data());
  uLong adler = adler32(0, nullptr, 0);
  uLong row_adler = 0;
  for (std::size_t y = 0; y < height; ++y) {
    const auto* pixels = reinterpret_cast<const QRgb*>(rgb.constScanLine(static_cast<int>(y)));
    const bool same = y > 0 && std::memcmp(pixels, rgb.constScanLine(static_cast<int>(y - 1)), width * 4) == 0;
    if (!same) {
      for (std::size_t x = 0; x < width; ++x) grey[1 + x] = static_cast<unsigned char>(qGreen(pixels[x]));
      row_adler = adler32(1, grey, static_cast<uInt>(stride));
    }
    if (same && copies) {
      repeat(bits, row_back, stride, grey);
    } else {
      bits.literal(0);
      runs(bits, one_back, grey + 1, width);
    }
    adler = adler32_combine(adler, row_adler, static_cast<z_off_t>(stride));
  }
  bits.put(kLiteral[256].bits, kLiteral[256].length);  // end of block
  bits.finish();
  put32(packed, static_cast<std::uint32_t>(adler));

  std::string header;
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  header += std::string{8, 0, 0, 0, 0};  // 8 bits, grey, deflate, no filtering choice, no interlace
  std::string physical;  // the page's resolution, so viewers show it at its size
  put32(physical, static_cast<std::uint32_t>(rgb.dotsPerMeterX()));
  put32(physical, static_cast<std::uint32_t>(rgb.dotsPerMeterY()));
  physical.push_back(1);  // metres

  std::string out("\x89PNG\r\n\x1a\n", 8);
  chunk(out, "IHDR", header);
  chunk(out, "pHYs", physical);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", {});
  return out;
}

}  // namespace host::report::detail
