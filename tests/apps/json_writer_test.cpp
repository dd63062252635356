/*
 * Checks the JSON quoting and writing helpers. Quoted strings are parsed back with parse_json, so
 * escapes may vary as long as the text survives; decimals and the writer's structure are compared
 * as exact text.
 */
#include <gtest/gtest.h>

#include "apps/headless/json_writer.h"
#include "base/json_quote.h"
#include "json_reader.h"

namespace {

TEST(JsonWriter, QuotesTextSoThatItReadsBackUnchanged) {
  // The explicit length keeps the embedded NUL; 19 also takes in the literal's terminator, so that
  // text ends in a NUL too.
  const std::string texts[] = {
      "",
      "'24:00' hora inválida.",
      "quote \" backslash \\ slash /",
      "new\nline\ttab\rreturn",
      std::string("nul \0 bell \a esc \x1b", 19),
      "Unidade Sul - São Cristóvão — 😀",
  };
  for (const auto& text : texts) {
    const auto quoted = base::json_quote(text);
    EXPECT_EQ(apps_test::parse_json(quoted).str(), text) << quoted;
  }
}

TEST(JsonWriter, ReplacesBytesThatAreNotUtf8) {
  // Each rejected byte here yields its own U+FFFD, so the three-byte surrogate gives three. The
  // literals are split because \xff would otherwise swallow the b as a hex digit.
  const std::pair<std::string, std::string> cases[] = {
      {"a\xff"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xC3", "\xEF\xBF\xBD"},                                  // cut sequence
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(apps_test::parse_json(base::json_quote(in)).str(), out);
}

TEST(JsonWriter, WritesDecimalsTrimmed) {
  // At eight decimals 1e-9 rounds to zero, and negative zero must lose its sign.
  const std::pair<double, const char*> cases[] = {
      {8.5, "8.5"},
      {23.98333333, "23.98333333"},
      {0.0, "0"},
      {-0.0, "0"},
      {24.0, "24"},
      {1.0 / 3.0, "0.33333333"},
      {-6.25, "-6.25"},
      {1e-9, "0"},
      {123456789.0, "123456789"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(app::format_decimal(value, 8), text) << value;
}

TEST(JsonWriter, SeparatesMembersAndElements) {
  app::JsonWriter json;
  json.begin_object();
  json.key("a").begin_array().value(1).value("x").null().begin_object().end_object().end_array();
  json.key("b").value(true);
  // Raw text goes in verbatim but still counts as a member, so commas surround it.
  json.key("c").raw("{\"d\":[]}");
  json.key("e").number(2.5);
  json.end_object();
  EXPECT_EQ(json.text(), R"({"a":[1,"x",null,{}],"b":true,"c":{"d":[]},"e":2.5})");
}

}  // namespace
