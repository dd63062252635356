// Page contents compressed on worker threads come back in the order they
// went in, each the stream of its own page, however many threads take
// them; a compression that fails is told where the page is taken.
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "host/report/engine/report_error.h"
#include "host/report/pages/page_stream_compressor.h"

namespace {

using host::report::detail::PageStreamCompressor;

std::string inflated(const std::string& packed, std::size_t size) {
  std::string out(size, '\0');
  uLongf length = static_cast<uLongf>(size);
  const int status = ::uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                                  reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size()));
  EXPECT_EQ(status, Z_OK);
  out.resize(length);
  return out;
}

// Pages of very different sizes, so later ones are often done first.
std::string page(int number) {
  std::string text;
  const int lines = number % 7 == 0 ? 4000 : 1 + number % 13;
  for (int i = 0; i < lines; ++i) text += "BT 1 0 0 1 " + std::to_string(number) + " " + std::to_string(i) + " Tm ET\n";
  return text;
}

TEST(PageStreamCompressor, GivesThePagesBackInTheirOrder) {
  for (const unsigned threads : {1u, 2u, 4u, 8u}) {
    SCOPED_TRACE(threads);
    PageStreamCompressor compressor(4, threads);
    std::vector<std::string> taken;
    constexpr int kPages = 120;
    for (int number = 0; number < kPages; ++number) {
      compressor.push(page(number));
      while (auto packed = compressor.pop(false)) taken.push_back(*packed);
    }
    while (auto packed = compressor.pop(true)) taken.push_back(*packed);
    ASSERT_EQ(taken.size(), static_cast<std::size_t>(kPages));
    for (int number = 0; number < kPages; ++number) {
      ASSERT_EQ(inflated(taken[static_cast<std::size_t>(number)], page(number).size()), page(number)) << number;
    }
  }
}

TEST(PageStreamCompressor, AFailedCompressionIsToldWhereItsPageIsTaken) {
  // libdeflate has no level 13: each worker fails to make its compressor.
  PageStreamCompressor compressor(13, 2);
  for (int number = 0; number < 5; ++number) compressor.push(page(number));
  EXPECT_THROW((void)compressor.pop(true), host::report::ReportError);
  // The pages behind it fail as well, and the workers still end.
  EXPECT_THROW((void)compressor.pop(true), host::report::ReportError);
}

}  // namespace
