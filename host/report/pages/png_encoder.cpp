#include "host/report/pages/png_encoder.h"

#include <libdeflate.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstdint>
#include <cstring>

#include "host/report/pages/zlib_deflate.h"

namespace host::report::detail {
namespace {

// Level 2, measured on 120 real map pages at 96 dpi: 32.2 KB a page in
// 1.16 ms, where level 1 took 1.89 ms for 32.7 KB and levels 3 to 6 took
// longer (1.17 to 1.34 ms) for 1 to 4 % less. Level 1's match finder
// hashes every byte, the white ones too; level 2's skips the bytes its
// matches cover, and most of a page is long runs of white. The row
// filters were measured as well: Up or Sub on every row made the pages
// 12 % larger and no quicker; Up on the repeated rows alone made no
// difference. zlib lost at every level and strategy, switching strategy
// per run of repeated rows included (a block and its codes at each of
// about a hundred switches a page): bench/README.md has the figures.
constexpr int kLevel = 2;

// Each painting thread encodes page after page: its compressor (about
// half a megabyte of match-finder state) and its row buffer stay.
const ZlibDeflate& compressor() {
  thread_local const ZlibDeflate made{kLevel};
  return made;
}

void put32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift & 0xff));
}

// A chunk whose data is already at the end of `out`, `size` bytes after
// the place its length and type were reserved at `start`.
void close_chunk(std::string& out, std::size_t start) {
  const auto size = static_cast<std::uint32_t>(out.size() - start - 8);
  for (int i = 0; i < 4; ++i) out[start + static_cast<std::size_t>(i)] = static_cast<char>(size >> (24 - 8 * i) & 0xff);
  put32(out, libdeflate_crc32(0, out.data() + start + 4, out.size() - start - 4));
}

// The green of each pixel (the grey of a black-on-white page), sixteen
// pixels at a time where the processor can.
void take_grey(unsigned char* grey, const QRgb* pixels, std::size_t width) {
  std::size_t x = 0;
#if defined(__SSE2__)
  const __m128i low_byte = _mm_set1_epi32(0xff);
  for (; x + 16 <= width; x += 16) {
    const auto* in = reinterpret_cast<const __m128i*>(pixels + x);
    const auto green = [&](int i) { return _mm_and_si128(_mm_srli_epi32(_mm_loadu_si128(in + i), 8), low_byte); };
    const __m128i first = _mm_packs_epi32(green(0), green(1)), second = _mm_packs_epi32(green(2), green(3));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(grey + x), _mm_packus_epi16(first, second));
  }
#endif
  for (; x < width; ++x) grey[x] = static_cast<unsigned char>(qGreen(pixels[x]));
}

std::size_t open_chunk(std::string& out, const char* type) {
  const std::size_t start = out.size();
  out.append(4, '\0');
  out.append(type, 4);
  return start;
}

}  // namespace

std::string encode_page_png(const QImage& page) {
  // Black on white: any one channel is the grey.
  const QImage rgb = page.format() == QImage::Format_RGB32 ? page : page.convertToFormat(QImage::Format_RGB32);
  const auto width = static_cast<std::size_t>(rgb.width());
  const auto height = static_cast<std::size_t>(rgb.height());
  const std::size_t stride = width + 1;  // filter byte 0 (the row as it is), then the row

  thread_local std::string rows;
  rows.resize(stride * height);
  auto* grey = reinterpret_cast<unsigned char*>(rows.data());
  for (std::size_t y = 0; y < height; ++y) {
    unsigned char* row = grey + y * stride;
    row[0] = 0;
    const auto* pixels = reinterpret_cast<const QRgb*>(rgb.constScanLine(static_cast<int>(y)));
    // Most rows of a page are blank or repeat the one above.
    if (y > 0 && std::memcmp(pixels, rgb.constScanLine(static_cast<int>(y - 1)), width * 4) == 0) {
      std::memcpy(row, row - stride, stride);
      continue;
    }
    take_grey(row + 1, pixels, width);
  }

  std::string out("\x89PNG\r\n\x1a\n", 8);
  auto at = open_chunk(out, "IHDR");
  put32(out, static_cast<std::uint32_t>(width));
  put32(out, static_cast<std::uint32_t>(height));
  out += std::string{8, 0, 0, 0, 0};  // 8 bits, grey, deflate, no filtering choice, no interlace
  close_chunk(out, at);
  at = open_chunk(out, "pHYs");  // the page's resolution, so viewers show it at its size
  put32(out, static_cast<std::uint32_t>(rgb.dotsPerMeterX()));
  put32(out, static_cast<std::uint32_t>(rgb.dotsPerMeterY()));
  out.push_back(1);  // metres
  close_chunk(out, at);

  at = open_chunk(out, "IDAT");
  // Deflated into a buffer the thread keeps: room for the worst case,
  // made once, where the page's own string would be cleared for it each
  // time; the page takes only the bytes.
  thread_local std::string packed;
  out.append(packed.data(), compressor().compress(rows, packed));
  close_chunk(out, at);
  at = open_chunk(out, "IEND");
  close_chunk(out, at);
  return out;
}

}  // namespace host::report::detail
