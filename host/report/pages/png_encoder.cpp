#include "host/report/pages/png_encoder.h"

#include <libdeflate.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace host::report::detail {
namespace {

// Level 6 was chosen on real map pages: a third of the bytes of a
// run-length coding of the rows, for about the same time; the levels
// above it search longer for a few percent.
constexpr int kLevel = 6;

struct CompressorFree {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// Each painting thread encodes page after page: its compressor (about
// half a megabyte of match-finder state) and its row buffer stay.
libdeflate_compressor& compressor() {
  thread_local const std::unique_ptr<libdeflate_compressor, CompressorFree> made{libdeflate_alloc_compressor(kLevel)};
  if (!made) throw std::bad_alloc();
  return *made;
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
    for (std::size_t x = 0; x < width; ++x) row[1 + x] = static_cast<unsigned char>(qGreen(pixels[x]));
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
  auto& deflate = compressor();
  const std::size_t data = out.size();
  out.resize(data + libdeflate_zlib_compress_bound(&deflate, rows.size()));
  const std::size_t packed = libdeflate_zlib_compress(&deflate, rows.data(), rows.size(), out.data() + data, out.size() - data);
  // The bound holds for any input, so a zero (no room) cannot happen.
  if (packed == 0) throw std::bad_alloc();
  out.resize(data + packed);
  close_chunk(out, at);
  at = open_chunk(out, "IEND");
  close_chunk(out, at);
  return out;
}

}  // namespace host::report::detail
