#include "host/report/pages/png_encoder.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <queue>
#include <stdexcept>
#include <utility>
#include <vector>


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

// Deflate's length and distance tables (RFC 1951, 3.2.5).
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
constexpr int kLiterals = 286;  // 0-255 bytes, 256 end of block, 257-285 lengths
constexpr int kDistances = 30;
constexpr int kEndOfBlock = 256;

// A symbol of one of the block's alphabets, with the extra bits after it.
struct Symbol {
  int symbol{0};
  std::uint32_t extra{0};
  int extra_bits{0};
};

Symbol length_symbol(int length) {
  int index = 28;
  while (kLengthBase[static_cast<std::size_t>(index)] > length) --index;
  return {257 + index, static_cast<std::uint32_t>(length - kLengthBase[static_cast<std::size_t>(index)]),
          kLengthExtra[static_cast<std::size_t>(index)]};
}

Symbol distance_symbol(std::size_t distance) {
  int index = 29;
  while (static_cast<std::size_t>(kDistanceBase[static_cast<std::size_t>(index)]) > distance) --index;
  return {index, static_cast<std::uint32_t>(distance - static_cast<std::size_t>(kDistanceBase[static_cast<std::size_t>(index)])),
          kDistanceExtra[static_cast<std::size_t>(index)]};
}

const std::array<Symbol, kMaxMatch + 1>& length_symbols() {
  static const auto table = [] {
    std::array<Symbol, kMaxMatch + 1> symbols{};
    for (int length = 3; length <= kMaxMatch; ++length) symbols[static_cast<std::size_t>(length)] = length_symbol(length);
    return symbols;
  }();
  return table;
}

// The page told as deflate's literals and matches, and how often each
// symbol occurs, so that the block's codes can be made to fit this page.
// A token is a byte (below 256) or a match: its length above bit 16, its
// distance below.
class Tokens {
 public:
  // `storage` is cleared and used for the tokens; a caller that keeps it
  // for the next page saves growing it again.
  Tokens(std::vector<std::uint32_t>& storage, std::initializer_list<std::size_t> distances) : tokens_(storage) {
    tokens_.clear();
    for (const std::size_t distance : distances) distances_.push_back({distance, distance_symbol(distance)});
  }

  void literal(unsigned char byte) {
    tokens_.push_back(byte);
    ++literal_counts_[byte];
  }
  void match(std::size_t length, std::size_t distance) {
    tokens_.push_back(static_cast<std::uint32_t>(length << 16 | distance));
    ++literal_counts_[static_cast<std::size_t>(length_symbols()[length].symbol)];
    ++distance_counts_[static_cast<std::size_t>(distance_of(distance).symbol)];
  }

  const std::vector<std::uint32_t>& tokens() const { return tokens_; }
  std::vector<std::uint32_t> literal_counts() const {
    std::vector<std::uint32_t> counts(literal_counts_.begin(), literal_counts_.end());
    counts[kEndOfBlock] = 1;
    return counts;
  }
  std::vector<std::uint32_t> distance_counts() const { return {distance_counts_.begin(), distance_counts_.end()}; }
  // Only the distances given at construction occur.
  const Symbol& distance_of(std::size_t distance) const {
    for (const auto& known : distances_)
      if (known.first == distance) return known.second;
    throw std::logic_error("a distance the page encoder does not use");
  }

 private:
  std::vector<std::uint32_t>& tokens_;
  std::array<std::uint32_t, kLiterals> literal_counts_{};
  std::array<std::uint32_t, kDistances> distance_counts_{};
  std::vector<std::pair<std::size_t, Symbol>> distances_;
};

// `count` bytes that repeat those `distance` back, the first already sent
// or known to the decoder: matches of at most 258, none shorter than 3.
void repeat(Tokens& tokens, std::size_t distance, std::size_t count, const unsigned char* bytes) {
  while (count >= 3) {
    const std::size_t length = count <= kMaxMatch ? count : std::min<std::size_t>(kMaxMatch, count - 3);
    tokens.match(length, distance);
    count -= length;
    bytes += length;
  }
  for (; count > 0; --count) tokens.literal(*bytes++);
}

// A row's grey bytes as runs: each new value once, its repeats as a match
// one back.
void runs(Tokens& tokens, const unsigned char* row, std::size_t size) {
  std::size_t at = 0;
  while (at < size) {
    const unsigned char value = row[at];
    std::size_t end = at + 1;
    while (end < size && row[end] == value) ++end;
    tokens.literal(value);
    repeat(tokens, 1, end - at - 1, row + at + 1);
    at = end;
  }
}

// Huffman code lengths of at most `limit` bits for the counts. A symbol
// that never occurs gets none; at least two symbols get one, since a code
// of a single symbol is not a complete prefix code.
std::vector<int> code_lengths(std::vector<std::uint32_t> counts, int limit) {
  int used = 0;
  for (const auto count : counts) used += count > 0;
  for (std::size_t symbol = 0; used < 2 && symbol < counts.size(); ++symbol) {
    if (counts[symbol] == 0) {
      counts[symbol] = 1;
      ++used;
    }
  }
  for (;;) {
    // Nodes: the leaves first, then the merged ones; parents give depths.
    struct Node {
      std::uint64_t weight;
      int index;
      bool operator>(const Node& other) const {
        return weight != other.weight ? weight > other.weight : index > other.index;
      }
    };
    std::priority_queue<Node, std::vector<Node>, std::greater<>> queue;
    std::vector<int> parent(counts.size(), -1);
    for (std::size_t symbol = 0; symbol < counts.size(); ++symbol)
      if (counts[symbol] > 0) queue.push({counts[symbol], static_cast<int>(symbol)});
    while (queue.size() > 1) {
      const Node a = queue.top();
      queue.pop();
      const Node b = queue.top();
      queue.pop();
      const int merged = static_cast<int>(parent.size());
      parent.push_back(-1);
      parent[static_cast<std::size_t>(a.index)] = merged;
      parent[static_cast<std::size_t>(b.index)] = merged;
      queue.push({a.weight + b.weight, merged});
    }
    std::vector<int> depth(parent.size(), 0);
    for (std::size_t node = parent.size(); node-- > 0;)
      if (parent[node] >= 0) depth[node] = depth[static_cast<std::size_t>(parent[node])] + 1;
    std::vector<int> lengths(counts.size(), 0);

    int longest = 0;
    for (std::size_t symbol = 0; symbol < counts.size(); ++symbol) {
      if (counts[symbol] > 0) lengths[symbol] = depth[symbol];
      longest = std::max(longest, lengths[symbol]);
    }
    if (longest <= limit) return lengths;
    // Too deep: flatten the counts and build again; all equal counts give
    // a balanced tree, well within the limit.
    for (auto& count : counts)
      if (count > 0) count = (count >> 1) | 1;
  }
}

// Canonical codes for the lengths (RFC 1951, 3.2.2), bit-reversed as the
// stream sends them.
struct Code {
  std::uint32_t bits{0};
  int length{0};
};
std::vector<Code> canonical_codes(const std::vector<int>& lengths) {
  std::array<std::uint32_t, 16> per_length{};
  for (const int length : lengths) ++per_length[static_cast<std::size_t>(length)];
  per_length[0] = 0;
  std::array<std::uint32_t, 16> next{};
  std::uint32_t code = 0;
  for (std::size_t bits = 1; bits < next.size(); ++bits) {
    code = (code + per_length[bits - 1]) << 1;
    next[bits] = code;
  }
  std::vector<Code> codes(lengths.size());
  for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol) {
    const int length = lengths[symbol];
    if (length == 0) continue;
    const std::uint32_t value = next[static_cast<std::size_t>(length)]++;
    std::uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= (value >> i & 1U) << (length - 1 - i);
    codes[symbol] = {reversed, length};
  }
  return codes;
}

// Bits go out least significant first, four bytes at a time.
class BitWriter {
 public:
  explicit BitWriter(std::string& out) : out_(out) {}
  // At most 32 bits at a time.
  [[gnu::always_inline]] void put(std::uint64_t bits, int length) {
    buffer_ |= bits << count_;
    count_ += length;
    if (count_ >= 32) {
      const char bytes[4] = {static_cast<char>(buffer_), static_cast<char>(buffer_ >> 8),
                             static_cast<char>(buffer_ >> 16), static_cast<char>(buffer_ >> 24)};
      out_.append(bytes, 4);
      buffer_ >>= 32;
      count_ -= 32;
    }
  }
  void put(const Code& code) { put(code.bits, code.length); }
  void finish() {
    for (; count_ > 0; count_ -= 8) {
      out_.push_back(static_cast<char>(buffer_ & 0xff));
      buffer_ >>= 8;
    }
    buffer_ = 0;
    count_ = 0;
  }

 private:
  std::string& out_;
  std::uint64_t buffer_{0};
  int count_{0};
};

// The code lengths of both alphabets, run-length coded with the code-length
// alphabet's repeat symbols: 16 (the last length 3-6 times), 17 (3-10
// zeros), 18 (11-138 zeros).
std::vector<Symbol> length_runs(const std::vector<int>& lengths) {
  std::vector<Symbol> runs;
  for (std::size_t at = 0; at < lengths.size();) {
    const int length = lengths[at];
    std::size_t end = at + 1;
    while (end < lengths.size() && lengths[end] == length) ++end;
    std::size_t left = end - at;
    if (length == 0) {
      while (left >= 11) {
        const std::size_t take = std::min<std::size_t>(left, 138);
        runs.push_back({18, static_cast<std::uint32_t>(take - 11), 7});
        left -= take;
      }
      if (left >= 3) {
        runs.push_back({17, static_cast<std::uint32_t>(left - 3), 3});
        left = 0;
      }
    } else {
      runs.push_back({length, 0, 0});
      --left;
      while (left >= 3) {
        const std::size_t take = std::min<std::size_t>(left, 6);
        runs.push_back({16, static_cast<std::uint32_t>(take - 3), 2});
        left -= take;
      }
    }
    for (; left > 0; --left) runs.push_back({length, 0, 0});
    at = end;
  }
  return runs;
}

// One final block with codes made for the page's own symbols (RFC 1951,
// 3.2.7): text pages use a few grey levels and two distances, so their
// codes are much shorter than the fixed ones.
void write_block(const Tokens& tokens, BitWriter& bits) {
  auto literal_lengths = code_lengths(tokens.literal_counts(), 15);
  auto distance_lengths = code_lengths(tokens.distance_counts(), 15);
  std::size_t literals = literal_lengths.size();
  while (literals > 257 && literal_lengths[literals - 1] == 0) --literals;
  std::size_t distances = distance_lengths.size();
  while (distances > 1 && distance_lengths[distances - 1] == 0) --distances;
  literal_lengths.resize(literals);
  distance_lengths.resize(distances);

  std::vector<int> all(literal_lengths);
  all.insert(all.end(), distance_lengths.begin(), distance_lengths.end());
  const auto runs = length_runs(all);
  std::vector<std::uint32_t> run_counts(19, 0);
  for (const auto& run : runs) ++run_counts[static_cast<std::size_t>(run.symbol)];
  const auto run_lengths = code_lengths(run_counts, 7);
  const auto run_codes = canonical_codes(run_lengths);
  static constexpr std::array<int, 19> kOrder{16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
  std::size_t sent = kOrder.size();
  while (sent > 4 && run_lengths[static_cast<std::size_t>(kOrder[sent - 1])] == 0) --sent;

  bits.put(0b101, 3);  // the last block, dynamic codes
  bits.put(literals - 257, 5);
  bits.put(distances - 1, 5);
  bits.put(sent - 4, 4);
  for (std::size_t i = 0; i < sent; ++i) bits.put(static_cast<std::uint64_t>(run_lengths[static_cast<std::size_t>(kOrder[i])]), 3);
  for (const auto& run : runs) {
    bits.put(run_codes[static_cast<std::size_t>(run.symbol)]);
    bits.put(run.extra, run.extra_bits);
  }

  const auto literal_codes = canonical_codes(literal_lengths);
  const auto distance_codes = canonical_codes(distance_lengths);
  const auto& lengths = length_symbols();
  for (const std::uint32_t token : tokens.tokens()) {
    if (token < 256) {
      bits.put(literal_codes[token]);
      continue;
    }
    const auto& length = lengths[token >> 16];
    bits.put(literal_codes[static_cast<std::size_t>(length.symbol)]);
    bits.put(length.extra, length.extra_bits);
    const auto& distance = tokens.distance_of(token & 0xffff);
    bits.put(distance_codes[static_cast<std::size_t>(distance.symbol)]);
    bits.put(distance.extra, distance.extra_bits);
  }
  bits.put(literal_codes[kEndOfBlock]);
}

}  // namespace

// A page is white with black text and lines: most rows are blank or repeat
// the row above, and the rest are long runs of white. The stream says so
// directly: a row like the one above is a copy of it (a match one row
// back), any other row its runs. That costs a comparison per row where a
// general deflate searches every byte; codes made for the page's own
// symbols then keep the file about as small as a general deflate's.
std::string encode_page_png(const QImage& page) {
  // Black on white: any one channel is the grey.
  const QImage rgb = page.format() == QImage::Format_RGB32 ? page : page.convertToFormat(QImage::Format_RGB32);
  const auto width = static_cast<std::size_t>(rgb.width());
  const auto height = static_cast<std::size_t>(rgb.height());
  const std::size_t stride = width + 1;  // filter byte 0 (the row as it is), then the row
  const bool copies = stride <= kWindow;  // a row back must be within deflate's window

  std::string packed;
  packed.reserve(256 * 1024);
  packed.append("\x78\x01", 2);  // deflate, 32 KiB window, no dictionary
  // Each painting thread encodes page after page: its buffer stays.
  thread_local std::vector<std::uint32_t> storage;
  Tokens tokens(storage, {1, copies ? stride : 1});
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
      repeat(tokens, stride, stride, grey);
    } else {
      tokens.literal(0);
      runs(tokens, grey + 1, width);
    }
    adler = adler32_combine(adler, row_adler, static_cast<z_off_t>(stride));
  }
  BitWriter bits(packed);
  write_block(tokens, bits);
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
