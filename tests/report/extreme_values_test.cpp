// Values no hospital enters but a database can hold: magnitudes past any
// fixed buffer, infinities and NaN, texts a spreadsheet would run.
#include <cmath>
#include <cstdio>
#include <regex>

#include "host/report/engine/value_format.h"
#include "report_fixture.h"

namespace report_test {
namespace {

using host::report::ColumnFormat;

// The C library's exact fixed form, with the decimal comma.
std::string reference_fixed(double value, int decimals) {
  // The longest text the tests here ask for is 309 digits, a sign, a comma and ten decimals, 321
  // characters, so 400 holds it. snprintf returns the length written, and the resize cuts the
  // unused zero bytes, which would otherwise count in comparisons.
  std::string text(400, '\0');
  const int size = std::snprintf(text.data(), text.size(), "%.*f", decimals, value);
  text.resize(static_cast<std::size_t>(size));
  for (char& c : text) {
    if (c == '.') c = ',';
  }
  // A value that rounds to zero loses its minus sign: -1.8e-20 with one decimal prints as "-0,0"
  // and becomes "0,0".
  if (text.rfind("-", 0) == 0 && text.find_first_not_of("-0,") == std::string::npos) text.erase(0, 1);
  return text;
}

// Formats one stored text as the flat exports do, without thousands separators. The false argument
// says that the value is not null.
std::string flat(ColumnFormat format, int decimals, std::string_view stored) {
  host::report::ColumnDefinition column;
  column.format = format;
  column.decimals = decimals;
  std::string out;
  host::report::append_value(out, column, stored, false, host::report::ValueTarget::Flat);
  return out;
}

TEST(ExtremeValues, EveryFiniteMagnitudeIsWrittenExactlyInFixedForm) {
  // From -20 in steps of 7 the exponents end at 302, so the largest double is checked on its own
  // after the loop.
  for (int exponent = -20; exponent <= 308; exponent += 7) {
    for (const double mantissa : {1.0, -1.7976931348623157, 9.5}) {
      const double value = mantissa * std::pow(10.0, exponent);
      if (!std::isfinite(value)) continue;
      char stored[64];
      // Seventeen significant digits bring back the same double when parsed, so the engine and the
      // reference start from the same value.
      std::snprintf(stored, sizeof stored, "%.17g", value);
      for (const int decimals : {0, 1, 10}) {
        EXPECT_EQ(flat(ColumnFormat::Number, decimals, stored), reference_fixed(value, decimals))
            << stored << " with " << decimals << " decimals";
      }
    }
  }
  EXPECT_EQ(flat(ColumnFormat::Number, 0, "1.7976931348623157e308").size(), 309u);
  // A separator stands before every third digit counted from the right, except in front of the
  // first: 71 digits take 70 / 3 = 23, giving 94 characters.
  EXPECT_EQ(host::report::format_value(ColumnFormat::Number, "1e70", 0).size(), 71u + 70u / 3u)
      << "thousands separators of a 71-digit number";
}

// Number parsers such as strtod accept these spellings in either case, so parsing alone does not
// turn them away. Unlike a text such as "abc", which is shown as stored, they must leave the field
// empty.
TEST(ExtremeValues, InfinityAndNanAreEmptyInEveryFormat) {
  for (const char* stored : {"inf", "-inf", "nan", "INF", "-NaN"}) {
    for (const auto format : {ColumnFormat::Number, ColumnFormat::Hours}) {
      EXPECT_EQ(flat(format, 2, stored), "") << stored;
      EXPECT_EQ(host::report::format_value(format, stored), "") << stored;
    }
  }
  EXPECT_EQ(host::report::format_shortest(std::numeric_limits<double>::infinity()), "");
  EXPECT_EQ(host::report::format_shortest(std::nan("")), "");
}

TEST(ExtremeValues, HoursPastAnyIntegerStillReadAsHoursAndMinutes) {
  // 1e300 has 301 digits before the comma, so substr keeps the whole number.
  EXPECT_EQ(host::report::format_hours(1e300), reference_fixed(1e300, 0).substr(0, 301) + ":00");
  // 1e20 is past the range of a 64-bit integer, yet a double holds it exactly.
  EXPECT_EQ(host::report::format_hours(1e20), "100000000000000000000:00");
  EXPECT_EQ(host::report::format_hours(125.5), "125:30");
  // Negative hours have no clock form and fall back to a plain decimal number.
  EXPECT_EQ(host::report::format_hours(-1.5), "-1,5");
}

// A one-query report whose rows hold the values above.
class ExtremeOutputs : public ReportTest {
 protected:
  void SetUp() override {
    ReportTest::SetUp();
    definition_.groups.clear();
    definition_.header.clear();
    definition_.title = "Valores";
    definition_.footer.clear();
    definition_.queries.resize(1);
    auto& query = definition_.queries.front();
    query.main = true;
    query.params.clear();
    query.engine_sql.clear();
    // In SQLite 1e999 overflows to infinity and 0.0/0 gives NULL. K sets the row order and is not
    // among the columns, so it never reaches the outputs.
    query.sql =
        "SELECT 1 AS K, '=HYPERLINK(\"http://x\")' AS T, 1e70 AS N, 1e300 AS H UNION ALL "
        "SELECT 2, '-2', 1e999, -1e999 UNION ALL "
        "SELECT 3, '@SUM(A1)', -12.5, 0.0/0 UNION ALL "
        "SELECT 4, char(9) || 'tab', 0, 8.5 UNION ALL "
        "SELECT 5, 'Ana', 0, 1e999 ORDER BY K";
    definition_.columns.clear();
    auto column = [&](const char* field, ColumnFormat format, int decimals) {
      host::report::ColumnDefinition c;
      c.field = field;
      c.title = field;
      c.format = format;
      c.decimals = decimals;
      definition_.columns.push_back(c);
    };
    column("T", ColumnFormat::Text, 0);
    column("N", ColumnFormat::Number, 1);
    column("H", ColumnFormat::Hours, 0);
  }
};

TEST_F(ExtremeOutputs, CsvWritesHugeNumbersExactlyInfinityEmptyAndDefusesFormulas) {
  auto run = context();
  host::report::save_report(definition_, run, dir_ / "v.csv");
  const auto csv = read_file(dir_ / "v.csv");
  // No double equals 1e70 or 1e300 exactly, so their later digits are not zeros; the expected text
  // takes them from the C library.
  const auto huge = reference_fixed(1e70, 1);
  const auto hours = reference_fixed(1e300, 0).substr(0, 301) + ":00";
  // Texts starting with =, -, @ or a tab get an apostrophe in front, while the number -12,5 stays
  // bare. The first text is also quoted, with its inner quotes doubled, because it contains
  // quotes.
  const std::string expected =
      "\xEF\xBB\xBFT;N;H\r\n"
      "\"'=HYPERLINK(\"\"http://x\"\")\";" +
      huge + ";" + hours +
      "\r\n"
      "'-2;;\r\n"
      "'@SUM(A1);-12,5;\r\n"
      "'\ttab;0,0;08:30\r\n"
      "Ana;0,0;\r\n";
  EXPECT_EQ(csv, expected);
}

TEST_F(ExtremeOutputs, HtmlAndPdfShowNoStrayBytes) {
  auto run = context();
  host::report::save_report(definition_, run, dir_ / "v.html");
  const auto html = read_file(dir_ / "v.html");
  EXPECT_NE(html.find(reference_fixed(1e70, 1).substr(0, 10)), std::string::npos);
  for (const char* absent : {"inf", "nan", "INF", "NAN"}) EXPECT_EQ(html.find(absent), std::string::npos) << absent;
  // Bytes of UTF-8 letters are negative where char is signed, so without the cast they would fail
  // the comparison. A tab is allowed because the fourth row stores one.
  for (const char c : html) EXPECT_TRUE(c == '\n' || c == '\t' || static_cast<unsigned char>(c) >= 0x20) << int(c);
  EXPECT_NO_THROW(host::report::save_report(definition_, run, dir_ / "v.pdf"));
}

TEST_F(ExtremeOutputs, XlsxLeavesInfinityEmptyAndHugeHoursAsPlainNumbers) {
  auto run = context();
  const auto file = dir_ / "v.xlsx";
  host::report::save_report(definition_, run, file);
  const auto sheet = run_command("unzip -p '" + file.string() + "' xl/worksheets/sheet1.xml");
  // The header takes sheet row 1, so query row 2 is sheet row 3. B3, C3 and C6 would hold
  // infinities and C4 the NULL; their cells must be missing altogether, not written empty.
  for (const char* absent : {"INF", "inf", "NAN", "nan", "<c r=\"B3\"", "<c r=\"C3\"", "<c r=\"C4\"", "<c r=\"C6\""})
    EXPECT_EQ(sheet.find(absent), std::string::npos) << absent << "\n" << sheet;
  // 1e300 hours: the plain number, without the clock format.
  EXPECT_TRUE(std::regex_search(sheet, std::regex(R"(<c r="C2"><v>1(\.0*)?[eE]\+?300</v></c>)"))) << sheet;
  // A spreadsheet stores a time as a share of a day: 8.5 / 24 = 0.354166. The s attribute carries
  // the cell's style, which the huge value in C2 must lack.
  EXPECT_TRUE(std::regex_search(sheet, std::regex(R"(<c r="C5" s="\d+"><v>0.354166)"))) << sheet;
}

}  // namespace
}  // namespace report_test
