// The page's events: what is taken becomes the driver's words exactly, and
// everything else is refused before it reaches a session.
#include "apps/web/event_decoder.h"

#include <gtest/gtest.h>

#include "apps/headless/script_line.h"

namespace {

using web::decode_event;
using web::EventError;

// One page event and the exact script line it must become. The whole line is compared, so quoting
// and spacing count as much as the words.
struct Accepted {
  const char* json;
  const char* command;
};

TEST(EventDecoder, TakesEachKindAsTheDriverWordsItMeans) {
  // Names go into the line bare, while texts, items, keys and codes are quoted with inner quotes
  // doubled: say "hi" becomes "say ""hi""". An empty text still gives "", so the line keeps its
  // third word. A null answer to pick, choose, input or file becomes cancel, whereas an empty list
  // of codes is a real answer and becomes a bare choose.
  const Accepted cases[] = {
      {R"({"kind":"open"})", "open"},
      {R"({"kind":"state"})", "state"},
      {R"({"kind":"close"})", "close"},
      {R"({"kind":"type","name":"depIni","text":"01/02/2027"})", R"(type depIni "01/02/2027")"},
      {R"({"kind":"type","name":"medFilial","text":""})", R"(type medFilial "")"},
      {R"({"kind":"type","name":"e","text":"say \"hi\""})", R"(type e "say ""hi""")"},
      {R"({"kind":"focus","name":"depFin"})", "focus depFin"},
      {R"({"kind":"leave","name":"depFin"})", "leave depFin"},
      {R"({"kind":"click","name":"sbtPrint"})", "click sbtPrint"},
      {R"({"kind":"select","name":"cbbReportNames","item":"Mapa de Enteral/Parenteral"})",
       R"(select cbbReportNames "Mapa de Enteral/Parenteral")"},
      {R"({"kind":"key","name":"medFilial","key":"F2"})", R"(key medFilial "F2")"},
      {R"({"kind":"key","name":"medFilial","key":"Shift+Tab"})", R"(key medFilial "Shift+Tab")"},
      {R"({"kind":"pick","row":3})", "pick 3"},
      {R"({"kind":"pick","row":null})", "cancel"},
      {R"({"kind":"choose","codes":["01","02"]})", R"(choose "01" "02")"},
      {R"({"kind":"choose","codes":[]})", "choose"},
      {R"({"kind":"choose","codes":null})", "cancel"},
      // A code or a text that reads as a driver word stays a code or a text.
      {R"({"kind":"choose","codes":["none"]})", R"(choose "none")"},
      {R"({"kind":"input","text":"none"})", R"(input "none")"},
      {R"({"kind":"input","text":null})", "cancel"},
      {R"({"kind":"file","format":"xlsx"})", "file xlsx"},
      {R"({"kind":"file","format":null})", "cancel"},
      {R"({"kind":"rows","offset":100,"count":200})", "rows 100 200"},
      {R"({"kind":"filter","text":"uti"})", R"(filter "uti")"},
      {R"({"kind":"filter","text":""})", R"(filter "")"},
      {" {\"name\" : \"x\", \"kind\":\"focus\"}\n", "focus x"},
      {R"({"kind":"type","name":"e","text":"S\u00e3o Crist\u00f3v\u00e3o \ud83d\ude00"})",
       "type e \"S\xc3\xa3o Crist\xc3\xb3v\xc3\xa3o \xf0\x9f\x98\x80\""},
  };
  for (const auto& item : cases) {
    SCOPED_TRACE(item.json);
    // Decoding and wording are checked as a pair: a change in either one that alters the driver's
    // line fails here.
    EXPECT_EQ(web::command_line(decode_event(item.json)), item.command);
  }
}

// A round trip: the text is put into JSON, decoded, worded as a script line and split again by the
// driver's own splitter, and it must come back unchanged. This ties the quoting in command_line to
// the unquoting in split_script_line, so a change to one needs the other.
TEST(EventDecoder, TextsReachTheDriverAsOneWordWhateverTheyHold) {
  // The text with click sbtPrint in it would break into further words if its quotes were not
  // doubled on the way, and the ones with outer spaces would lose them if the word were not
  // quoted.
  for (const std::string text : {"a b", "\"", "\"\"", " leading", "trailing ", "x\" click sbtPrint \"y", "#"}) {
    SCOPED_TRACE(text);
    std::string escaped;
    // Only the quote is escaped, which is enough because none of these texts holds a backslash or
    // a control character. A new text with one of those would need its own JSON escape here.
    for (const char c : text) escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
    const auto event = decode_event(R"({"kind":"type","name":"e","text":")" + escaped + "\"}");
    const auto words = app::split_script_line(web::command_line(event));
    // The words are type, e and the text. This is an assertion that stops the test, since words[2]
    // is read next.
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[2], text);
  }
}

TEST(EventDecoder, RefusesWhatNoPageOfOursSends) {
  // One byte past the limit for a single text. The event below is past the limit for the whole
  // body instead, because the JSON around its text comes on top of kMaxEventBytes letters.
  const std::string long_text(web::kMaxTextBytes + 1, 'a');
  const std::string too_long = R"({"kind":"type","name":"e","text":")" + std::string(web::kMaxEventBytes, 'a') + "\"}";
  const std::string cases[] = {
      "",
      "[]",
      "{}",
      R"({"kind":"open","extra":1})",
      R"({"kind":"reboot"})",
      R"({"kind":1})",
      R"({"kind":"type","name":"e"})",
      R"({"kind":"type","text":"x"})",
      R"({"kind":"type","name":"e","text":5})",
      R"({"kind":"type","name":"e","text":"x","text":"y"})",
      R"({"kind":"focus","name":"e","name":"f"})",
      R"({"kind":"focus","name":"a b"})",
      R"({"kind":"focus","name":"../etc"})",
      R"({"kind":"focus","name":""})",
      R"({"kind":"type","name":"e","text":"line\nbreak"})",
      R"({"kind":"type","name":"e","text":"tab\there"})",
      "{\"kind\":\"type\",\"name\":\"e\",\"text\":\"raw\x01control\"}",
      "{\"kind\":\"type\",\"name\":\"e\",\"text\":\"\xff\xfe\"}",
      R"({"kind":"type","name":"e","text":"\u0000"})",
      R"({"kind":"type","name":"e","text":"\ud800"})",
      R"({"kind":"type","name":"e","text":"\udc00x"})",
      R"({"kind":"type","name":"e","text":"\u12"})",
      R"({"kind":"type","name":"e","text":"unterminated)",
      R"({"kind":"type","name":"e","text":")" + long_text + "\"}",
      too_long,
      R"({"kind":"key","name":"e","key":"F5"})",
      R"({"kind":"file","format":"exe"})",
      R"({"kind":"file","format":"../../x.pdf"})",
      R"({"kind":"pick","row":0})",
      R"({"kind":"pick","row":-1})",
      R"({"kind":"pick","row":1.5})",
      R"({"kind":"pick","row":01})",
      R"({"kind":"pick","row":99999999999999999999})",
      R"({"kind":"pick","row":"1"})",
      R"({"kind":"choose","codes":["a,b"]})",
      R"({"kind":"choose","codes":[""]})",
      R"({"kind":"choose","codes":[1]})",
      R"({"kind":"choose","codes":"01"})",
      R"({"kind":"rows","offset":0,"count":0})",
      R"({"kind":"filter","text":null})",
      R"({"kind":"filter"})",
      R"({"kind":"rows","offset":0,"count":100000})",
      R"({"kind":"open","nested":{"a":1}})",
      R"({"kind":"open"} {"kind":"open"})",
      R"({"kind":"open"},)",
      R"({"kind":"open",})",
      R"({"kind":"open" "x":1})",
  };
  for (const auto& json : cases) {
    // Cut to 120 characters, or the two oversized events would fill a failure's message.
    SCOPED_TRACE(json.substr(0, 120));
    EXPECT_THROW(decode_event(json), EventError);
  }
}

TEST(EventDecoder, ALongListOfCodesStopsAtItsLimit) {
  std::string codes;
  // The loop runs up to and including kMaxCodes, so the list is one code too long: with a limit of
  // 3 it would hold "0","1","2","3".
  for (std::size_t i = 0; i <= web::kMaxCodes; ++i) codes += (i == 0 ? "\"" : ",\"") + std::to_string(i) + "\"";
  EXPECT_THROW(decode_event(R"({"kind":"choose","codes":[)" + codes + "]}"), EventError);
}

}  // namespace
