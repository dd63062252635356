// Every page the encoder writes decodes to the page's grey pixels, whatever
// its rows: blank, repeating the one above, runs, no runs at all, widths
// on, under and past the sixteen pixels the grey is taken in at a time,
// rows wider than deflate's window.
#include <gtest/gtest.h>

#include <QImage>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "host/report/pages/png_encoder.h"

namespace {

struct Picture {
  const char* name;
  int width, height;
  std::function<int(int x, int y)> grey;
};

class PngEncoder : public testing::TestWithParam<Picture> {};

TEST_P(PngEncoder, DecodesToThePagesGrey) {
  const auto& picture = GetParam();
  QImage page(picture.width, picture.height, QImage::Format_RGB32);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const int value = picture.grey(x, y);
      page.setPixel(x, y, qRgb(value, value, value));
    }
  }
  page.setDotsPerMeterX(3780);
  page.setDotsPerMeterY(3780);
  const auto bytes = host::report::detail::encode_page_png(page);
  QImage decoded;
  ASSERT_TRUE(
      decoded.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()), "PNG"));
  EXPECT_EQ(decoded.format(), QImage::Format_Grayscale8);
  EXPECT_EQ(decoded.dotsPerMeterX(), 3780);
  EXPECT_EQ(decoded, page.convertToFormat(QImage::Format_Grayscale8));
}

int noise(int x, int y) { return static_cast<int>(std::minstd_rand(static_cast<unsigned>(x * 7919 + y + 1))() % 256); }

// Greys whose counts double from one to the next (1, 1, 2, 4, ... 65536),
// laid out so that none repeats its neighbour (the first half of them on
// even places, the rest on odd ones) and each row is turned by one place
// against the row above, so no row repeats either: the plain Huffman code
// for such counts is deeper than deflate's 15 bits.
constexpr int kSkewedWidth = 400;
int skewed(int x, int y) {
  static const std::vector<int> pixels = [] {
    std::vector<int> values;
    for (int grey = 0; grey < 18; ++grey) values.insert(values.end(), grey == 0 ? 1U : 1U << (grey - 1), grey * 10 + 5);
    std::vector<int> laid(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
      const std::size_t half = (values.size() + 1) / 2;
      laid[i < half ? 2 * i : 2 * (i - half) + 1] = values[i];
    }
    return laid;
  }();
  const auto at = static_cast<std::size_t>(y * kSkewedWidth + (x + y) % kSkewedWidth);
  return at < pixels.size() ? pixels[at] : 255;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PngEncoder,
    testing::Values(
        Picture{"OnePixel", 1, 1, [](int, int) { return 255; }},
        Picture{"TwoPixelsWide", 2, 5, [](int x, int) { return x * 255; }},
        Picture{"BlankPage", 300, 200, [](int, int) { return 255; }},
        Picture{"BlackPage", 259, 4, [](int, int) { return 0; }}, Picture{"NoRuns", 97, 13, noise},
        Picture{"SixteenWide", 16, 3, noise}, Picture{"SeventeenWide", 17, 3, noise},
        Picture{"FifteenWide", 15, 3, noise}, Picture{"GreysTooSkewedForAPlainCode", kSkewedWidth, 330, skewed},
        // Runs of 1 to 600 bytes: every split at the 258-byte limit.
        Picture{"RunsOfEveryLength", 1800, 600, [](int x, int y) { return (x / (y + 1)) % 2 ? 0 : 255; }},
        // Rows copied whole whose length leaves 1 or 2 bytes after 258s.
        Picture{"CopiedRowsWithShortRest", 257, 6, [](int x, int y) { return y < 3 ? (x % 5) * 50 : 128; }},
        Picture{"CopiedRowsEndingOnTheLimit", 516, 4, [](int x, int) { return x % 3 ? 255 : 0; }},
        Picture{"TextLikeLines", 640, 120, [](int x, int y) { return (y / 6) % 3 == 0 && x % 9 < 4 ? 40 : 255; }},
        // A row back is beyond deflate's window: told as runs.
        Picture{"WiderThanTheWindow", 33000, 3, [](int x, int y) { return x % 1000 < 3 && y != 1 ? 0 : 255; }}),
    [](const testing::TestParamInfo<Picture>& row) { return std::string(row.param.name); });

}  // namespace
