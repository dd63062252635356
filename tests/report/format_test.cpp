/*
 * Checks how a file name picks the output format and how stored database text turns into Brazilian
 * dates, numbers, hours and mapped codes. The value tests fill a ColumnDefinition and pass it with
 * the stored text to append_value, which adds to the end of a string for either the Display or the
 * Flat target. No database or fixture is involved and the tests share no state, so they can run in
 * any order.
 */
#include <gtest/gtest.h>

#include "host/report/engine/report_engine.h"
#include "host/report/engine/value_format.h"

namespace report_test {
namespace {

using host::report::OutputFormat;

TEST(FormatForPath, ChoosesByExtensionIgnoringCase) {
  const std::pair<const char*, OutputFormat> cases[] = {
      {"/tmp/mapa.pdf", OutputFormat::Pdf}, {"MAPA.PDF", OutputFormat::Pdf},  {"mapa.xlsx", OutputFormat::Xlsx},
      {"mapa.XlSx", OutputFormat::Xlsx},    {"mapa.csv", OutputFormat::Csv},  {"a.b/mapa.CSV", OutputFormat::Csv},
      {"mapa.html", OutputFormat::Html},    {"mapa.htm", OutputFormat::Html},
  };
  for (const auto& [path, format] : cases) EXPECT_EQ(host::report::format_for_path(path), format) << path;
}

// The last suffix decides, so "mapa.pdf.tmp" is refused, and so is "pdf", which has no dot.
TEST(FormatForPath, UnknownExtensionNamesTheKnownOnes) {
  for (const char* path : {"mapa.xls", "mapa", "mapa.pdf.tmp", "pdf"}) {
    try {
      (void)host::report::format_for_path(path);
      ADD_FAILURE() << path << " accepted";
    } catch (const host::report::ReportError& error) {
      const std::string message = error.what();
      // The path is in this list because the message must also quote the name that was refused.
      for (const char* known : {".pdf", ".xlsx", ".csv", ".html", path}) {
        EXPECT_NE(message.find(known), std::string::npos) << message;
      }
    }
  }
}

// One stored text with its two expected forms, which differ in the thousands separators.
struct ValueCase {
  host::report::ColumnFormat format;
  int decimals;
  const char* stored;
  const char* shown;
  const char* flat;
};

TEST(ValueFormat, BrazilianFormsForDisplayAndFlatExports) {
  using host::report::ColumnFormat;
  // Texts that do not parse, "n/d" and "abc", pass through unchanged. -0.04 rounds to zero and
  // drops its sign. 23.98333333 hours is 23 hours and 58.9999998 minutes, so minutes must be
  // rounded: cutting them off would show 23:58.
  const ValueCase cases[] = {
      {ColumnFormat::Date, 0, "2024-03-01", "01/03/2024", "01/03/2024"},
      {ColumnFormat::Date, 0, "2024-03-01 13:45:00", "01/03/2024", "01/03/2024"},
      {ColumnFormat::DateTime, 0, "2024-03-01 13:45:10", "01/03/2024 13:45", "01/03/2024 13:45"},
      {ColumnFormat::Date, 0, "n/d", "n/d", "n/d"},
      {ColumnFormat::Number, 1, "250", "250,0", "250,0"},
      {ColumnFormat::Number, 1, "41.66", "41,7", "41,7"},
      {ColumnFormat::Number, 2, "1234567.891", "1.234.567,89", "1234567,89"},
      {ColumnFormat::Number, 1, "-0.04", "0,0", "0,0"},
      {ColumnFormat::Number, 0, "-1234", "-1.234", "-1234"},
      {ColumnFormat::Number, 1, "abc", "abc", "abc"},
      {ColumnFormat::Hours, 0, "8.5", "08:30", "08:30"},
      {ColumnFormat::Hours, 0, "23.98333333", "23:59", "23:59"},
      {ColumnFormat::Hours, 0, "0", "00:00", "00:00"},
      {ColumnFormat::Hours, 0, "12.25", "12:15", "12:15"},
  };
  for (const auto& c : cases) {
    host::report::ColumnDefinition column;
    column.format = c.format;
    column.decimals = c.decimals;
    std::string shown, flat;
    host::report::append_value(shown, column, c.stored, false, host::report::ValueTarget::Display);
    host::report::append_value(flat, column, c.stored, false, host::report::ValueTarget::Flat);
    EXPECT_EQ(shown, c.shown) << c.stored;
    EXPECT_EQ(flat, c.flat) << c.stored;
  }
}

// The three results gather in one string: "Enteral" from the map, "X" as stored, and nothing for
// the last call, where the null flag wins although "P" has an entry.
TEST(ValueFormat, MapShowsUnknownCodesAsStoredAndNullAsNothing) {
  host::report::ColumnDefinition column;
  column.format = host::report::ColumnFormat::Map;
  column.map = {{"E", "Enteral"}, {"P", "Parenteral"}};
  std::string out;
  host::report::append_value(out, column, "E", false, host::report::ValueTarget::Display);
  host::report::append_value(out, column, "X", false, host::report::ValueTarget::Display);
  host::report::append_value(out, column, "P", true, host::report::ValueTarget::Display);
  EXPECT_EQ(out, "EnteralX");
}

// Day 0 is 30 December 1899 and the time is the fraction, so noon of that day is 0.5.
TEST(ValueFormat, SpreadsheetDateSerials) {
  EXPECT_DOUBLE_EQ(host::report::date_serial({2024, 3, 1, 0, 0, 0}), 45352.0);
  EXPECT_DOUBLE_EQ(host::report::date_serial({1899, 12, 30, 12, 0, 0}), 0.5);
  EXPECT_DOUBLE_EQ(host::report::date_serial({2000, 2, 29, 0, 0, 0}), 36585.0);
}

}  // namespace
}  // namespace report_test
