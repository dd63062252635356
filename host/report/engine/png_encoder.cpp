#include "host/report/engine/png_encoder.h"

#include <zlib.h>

#include <cstdint>

#include "host/report/engine/report_error.h"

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

}  // namespace

std::string encode_page_png(const QImage& page) {
  // Black on white: any one channel is the grey.
  const QImage grey = page.format() == QImage::Format_RGB32 ? page : page.convertToFormat(QImage::Format_RGB32);
  const auto width = static_cast<std::size_t>(grey.width());
  const auto height = static_cast<std::size_t>(grey.height());
  const std::size_t row_bytes = width;

  z_stream stream{};
  // Run-length matches only: a page is long runs of white, and this finds
  // them several times faster than a general search, for about the size.
  if (deflateInit2(&stream, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) {
    throw ReportError("Não foi possível compactar a imagem da página.");
  }
  std::string packed(deflateBound(&stream, static_cast<uLong>((row_bytes + 1) * height)), '\0');
  stream.next_out = reinterpret_cast<Bytef*>(packed.data());
  stream.avail_out = static_cast<uInt>(packed.size());
  std::string row(row_bytes + 1, '\0');  // filter byte 0: the row as it is
  int result = Z_OK;
  for (std::size_t y = 0; y < height && result == Z_OK; ++y) {
    const auto* pixels = reinterpret_cast<const QRgb*>(grey.constScanLine(static_cast<int>(y)));
    for (std::size_t x = 0; x < width; ++x) row[1 + x] = static_cast<char>(qGreen(pixels[x]));
    stream.next_in = reinterpret_cast<Bytef*>(row.data());
    stream.avail_in = static_cast<uInt>(row.size());
    result = deflate(&stream, y + 1 == height ? Z_FINISH : Z_NO_FLUSH);
  }
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw ReportError("Não foi possível compactar a imagem da página.");

  std::string header;
  put32(header, static_cast<std::uint32_t>(width));
  put32(header, static_cast<std::uint32_t>(height));
  header += std::string{8, 0, 0, 0, 0};  // 8 bits, grey, deflate, no filtering choice, no interlace
  std::string physical;  // the page's resolution, so viewers show it at its size
  put32(physical, static_cast<std::uint32_t>(grey.dotsPerMeterX()));
  put32(physical, static_cast<std::uint32_t>(grey.dotsPerMeterY()));
  physical.push_back(1);  // metres

  std::string out("\x89PNG\r\n\x1a\n", 8);
  chunk(out, "IHDR", header);
  chunk(out, "pHYs", physical);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", {});
  return out;
}

}  // namespace host::report::detail
