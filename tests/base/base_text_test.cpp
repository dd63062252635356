// The bytes every layer's shared helpers give: the audit records, the
// driver's state lines, the HTML pages and the PDF metadata all carry them.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "base/ascii_text.h"
#include "base/json_quote.h"
#include "base/markup_escape.h"
#include "base/utc_time.h"
#include "base/utf8.h"

namespace {

using namespace std::string_literals;

// Only the bytes A-Z and a-z may change. The letter ã is the two bytes C3 A3, both outside those
// ranges, so upper-casing "São" gives "SãO". The s suffix on the NUL row keeps all three bytes; a
// plain literal would end at the NUL and test just "a".
TEST(BaseText, AsciiCaseLeavesOtherBytesAlone) {
  struct Case {
    std::string text, upper, lower;
  };
  const Case cases[] = {
      {"", "", ""},
      {"Cdfilial_9", "CDFILIAL_9", "cdfilial_9"},
      {"São Cristóvão", "SãO CRISTóVãO", "são cristóvão"},  // UTF-8 bytes are not letters here
      {"[@`{]", "[@`{]", "[@`{]"},                          // the neighbours of A-Z and a-z
      {"a\0z"s, "A\0Z"s, "a\0z"s},
  };
  for (const auto& [text, upper, lower] : cases) {
    EXPECT_EQ(base::to_upper_ascii(text), upper) << text;
    EXPECT_EQ(base::to_lower_ascii(text), lower) << text;
    // The two expected texts differ in the case of ASCII letters alone, so they must compare equal
    // whatever the row holds.
    EXPECT_TRUE(base::iequals(upper, lower)) << text;
  }
  // A shared prefix is not enough. The next pair, 5B and 7B, differs by 20 hex just as 'A' and 'a'
  // do, so a comparison that merely ignored that bit would accept it.
  EXPECT_FALSE(base::iequals("abc", "abcd"));
  EXPECT_FALSE(base::iequals("[", "{"));
  EXPECT_FALSE(base::iequals("ã", "Ã"));
}

// The blanks argument decides what goes: with " " alone the tabs around 0001 stay. Blanks between
// other characters are kept, as in "a\nb".
TEST(BaseText, TrimsTheGivenBlanksOnly) {
  struct Case {
    std::string_view text, blanks, both, right;
  };
  const Case cases[] = {
      {"", base::kBlanks, "", ""},
      {" \t\r\n", base::kBlanks, "", ""},
      {"\t chave = valor \r\n", base::kBlanks, "chave = valor", "\t chave = valor"},
      {"  0001  ", " ", "0001", "  0001"},
      {"\t0001\t", " ", "\t0001\t", "\t0001\t"},
      {"a\nb", base::kBlanks, "a\nb", "a\nb"},
  };
  for (const auto& [text, blanks, both, right] : cases) {
    EXPECT_EQ(base::trim(text, blanks), both) << text;
    // Leading blanks must survive here, which is why each row carries a separate expectation for
    // the right side.
    EXPECT_EQ(base::trim_right(text, blanks), right) << text;
  }
}

TEST(BaseText, Utf8CharacterSizes) {
  const std::pair<std::string, std::size_t> cases[] = {
      {"", 0},
      {"a", 1},
      {"\x7f", 1},
      {"ã", 2},
      {"—", 3},
      {"😀", 4},
      {"\x80", 0},              // stray continuation
      {"\xC3", 0},              // cut
      {"\xC3(", 0},             // missing continuation
      {"\xC0\xAF", 0},          // overlong
      {"\xE0\x80\xAF", 0},      // overlong
      {"\xED\xA0\x80", 0},      // surrogate
      {"\xF4\x90\x80\x80", 0},  // past U+10FFFF
      {"\xF5\x80\x80\x80", 0},
      {"\xF4\x8F\xBF\xBF", 4},  // U+10FFFF
  };
  // Size 0 stands for a sequence that is cut, overlong, a surrogate or out of range. The validity
  // check derives its answer from the size, which works because no row holds more than one
  // character: "ab" would give size 1 against length 2 and be called invalid.
  for (const auto& [text, size] : cases) {
    EXPECT_EQ(base::utf8_character_size(text), size) << testing::PrintToString(text);
    EXPECT_EQ(base::is_valid_utf8(text), size == text.size()) << testing::PrintToString(text);
  }
}

TEST(BaseText, JsonQuoting) {
  const std::pair<std::string, std::string> cases[] = {
      {"", R"("")"},
      {"quote \" backslash \\ slash /", R"("quote \" backslash \\ slash /")"},
      {"new\nline\ttab\rreturn", R"("new\nline\ttab\rreturn")"},
      {"nul \0 bs \b ff \f esc \x1b us \x1f"s, R"("nul \u0000 bs \u0008 ff \u000c esc \u001b us \u001f")"},
      {"del \x7f", R"("del \u007f")"},
      {"São Cristóvão — 😀", "\"São Cristóvão — 😀\""},
      {"a\xff"
       "b",
       "\"a\xEF\xBF\xBD"
       "b\""},
      {"\xC0\xAF", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},
      {"\xC3", "\"\xEF\xBF\xBD\""},
  };
  for (const auto& [text, quoted] : cases) {
    EXPECT_EQ(base::json_quote(text), quoted) << testing::PrintToString(text);
    // Starting from "x" shows that the append form adds to the text and does not replace it.
    std::string appended = "x";
    base::append_json_string(appended, text);
    EXPECT_EQ(appended, "x" + quoted);
  }
}

// Escaping is not idempotent: "&amp;" becomes "&amp;amp;", so a caller must escape a text exactly
// once.
TEST(BaseText, MarkupEscaping) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"Dieta enteral", "Dieta enteral"},
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&#39;f"},
      {"&amp;", "&amp;amp;"},
      {"<<", "&lt;&lt;"},
      {"São", "São"},
  };
  for (const auto& [text, escaped] : cases) {
    EXPECT_EQ(base::markup_escaped(text), escaped) << text;
    // The predicate must be true exactly when escaping changes the text, so skipping the escape on
    // false loses nothing.
    EXPECT_EQ(base::needs_markup_escape(text), text != escaped) << text;
    std::string appended = "<p>";
    base::append_markup_escaped(appended, text);
    EXPECT_EQ(appended, "<p>" + escaped);
  }
}

TEST(BaseText, UtcTimes) {
  using namespace std::chrono;
  // 2026-03-14 09:05:07 UTC
  const std::time_t at = 1773479107;
  EXPECT_EQ(base::utc_iso_seconds(at), "2026-03-14T09:05:07Z");
  EXPECT_EQ(base::utc_iso_seconds(0), "1970-01-01T00:00:00Z");
  // Milliseconds are cut downwards, not rounded: 999999 microseconds give .999 and leave the
  // second alone. Before 1970 the cut must also go down: -1 ms is second -1 plus 999 ms, where
  // cutting towards zero would give second 0 and a negative fraction.
  const std::pair<system_clock::time_point, const char*> cases[] = {
      {system_clock::time_point{}, "1970-01-01T00:00:00.000Z"},
      {system_clock::from_time_t(at) + milliseconds(250), "2026-03-14T09:05:07.250Z"},
      {system_clock::from_time_t(at) + microseconds(999999), "2026-03-14T09:05:07.999Z"},
      {system_clock::time_point{} - milliseconds(1), "1969-12-31T23:59:59.999Z"},
  };
  for (const auto& [time, text] : cases) EXPECT_EQ(base::utc_iso_millis(time), text);
  const auto parts = base::utc_parts(at);
  EXPECT_EQ(parts.tm_year + 1900, 2026);
  // tm_yday counts from zero: 31 days of January, 28 of February and 13 full days of March make
  // 72.
  EXPECT_EQ(parts.tm_yday, 72);
}

}  // namespace
