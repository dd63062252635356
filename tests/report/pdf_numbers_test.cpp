// The numbers of a PDF's page contents: made without a text conversion
// where they can be, they must read exactly as std::to_chars with two
// decimals gives them, or files would change from one build to the next.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <string_view>

#include "host/report/pages/pdf_numbers.h"

namespace {

using host::report::detail::pdf_hundredths;
using host::report::detail::pdf_number;

std::string reference(double value) {
  if (std::abs(value) < 0.005) value = 0;
  char buffer[400];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2).ptr;
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  while (text.ends_with('0')) text.remove_suffix(1);
  if (text.ends_with('.')) text.remove_suffix(1);
  return std::string(text);
}

std::string number(double value) {
  std::string out;
  pdf_number(out, value);
  return out;
}

TEST(PdfNumbers, ReadAsTheirRoundedDecimals) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {-0.0, "0"},
      {0.004999, "0"},
      {-0.004999, "0"},
      {0.005, "0.01"},
      {-0.005, "-0.01"},
      {0.015, "0.01"},
      {0.125, "0.12"},
      {0.375, "0.38"},
      {2.675, "2.67"},
      {28, "28"},
      {565.42, "565.42"},
      {-7.46, "-7.46"},
      {12.96, "12.96"},
      {0.5, "0.5"},
      {-0.05, "-0.05"},
      {814.1199, "814.12"},
      {1e11 + 0.25, "100000000000.25"},
      {1e15, "1000000000000000"},
      {-123456.785, "-123456.79"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(number(c.value), c.text) << c.value;
    EXPECT_EQ(number(c.value), reference(c.value)) << c.value;
  }
}

TEST(PdfNumbers, EqualToChars) {
  // Page coordinates and sizes (device pixels at 600 dpi times 72/600),
  // halves of a hundredth and values on either side of them.
  std::mt19937_64 random(35000);
  std::uniform_real_distribution<double> page(-1000, 2000);
  std::uniform_int_distribution<long long> pixels(-20000, 20000);
  for (int i = 0; i < 200000; ++i) {
    const double values[] = {page(random), static_cast<double>(pixels(random)) * (72.0 / 600),
                             (static_cast<double>(pixels(random)) + 0.5) / 100,
                             std::nextafter((static_cast<double>(pixels(random)) + 0.5) / 100, 1e9),
                             std::nextafter((static_cast<double>(pixels(random)) + 0.5) / 100, -1e9)};
    for (const double value : values) ASSERT_EQ(number(value), reference(value)) << value;
  }
}

TEST(PdfNumbers, HundredthsAsDecimals) {
  const struct {
    long long value;
    const char* text;
  } cases[] = {{0, "0"},          {5, "0.05"},  {-5, "-0.05"}, {50, "0.5"},
               {-1203, "-12.03"}, {2800, "28"}, {-100, "-1"},  {123456789, "1234567.89"}};
  for (const auto& c : cases) {
    std::string out = "x";
    pdf_hundredths(out, c.value);
    EXPECT_EQ(out, std::string("x") + c.text) << c.value;
    EXPECT_EQ(out.substr(1), reference(static_cast<double>(c.value) / 100)) << c.value;
  }
}

}  // namespace
