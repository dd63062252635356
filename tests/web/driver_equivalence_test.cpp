// The same steps through the scripted driver and through the web host give
// the same state: the screen's controls, the focus, the messages, the
// module's flags and the last run's parameters. The one difference is
// meant: the web's state names a search without its rows, which reach the
// page a page at a time.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "temp_folder.h"
#include "web_fixture.h"

namespace {

namespace fs = std::filesystem;
using apps_test::Json;
using web_test::Browser;
using web_test::TestServer;

struct Step {
  const char* script;  // the driver's line
  const char* event;   // the page's event
};

const Step kSteps[] = {
    {"open", R"({"kind":"open"})"},
    {"type medFilial 9999", R"({"kind":"type","name":"medFilial","text":"9999"})"},
    {"focus depIni", R"({"kind":"focus","name":"depIni"})"},
    {"type medFilial 0003", R"({"kind":"type","name":"medFilial","text":"0003"})"},
    {"focus depIni", R"({"kind":"focus","name":"depIni"})"},
    {"click sbtPreview", R"({"kind":"click","name":"sbtPreview"})"},
    {"type depIni 01/12/2026", R"({"kind":"type","name":"depIni","text":"01/12/2026"})"},
    {"type depFin 31/12/2026", R"({"kind":"type","name":"depFin","text":"31/12/2026"})"},
    {"type medHoraIni 2200", R"({"kind":"type","name":"medHoraIni","text":"2200"})"},
    {"type medHoraFim 0600", R"({"kind":"type","name":"medHoraFim","text":"0600"})"},
    {"click btpFilial\npick 2", R"({"kind":"click","name":"btpFilial"})"},
    {nullptr, R"({"kind":"pick","row":2})"},
    {"click sbtPreview", R"({"kind":"click","name":"sbtPreview"})"},
};

std::string text_of(const Json& value) {
  std::ostringstream out;
  if (value.is_null()) {
    out << "null";
  } else if (std::holds_alternative<bool>(value.value)) {
    out << (value.boolean() ? "true" : "false");
  } else if (std::holds_alternative<double>(value.value)) {
    out << value.number();
  } else if (std::holds_alternative<std::string>(value.value)) {
    out << '"' << value.str() << '"';
  } else if (std::holds_alternative<apps_test::JsonArray>(value.value)) {
    out << '[';
    for (const auto& item : value.array()) out << text_of(item) << ',';
    out << ']';
  } else {
    out << '{';
    for (const auto& [key, item] : value.object()) out << key << ':' << text_of(item) << ',';
    out << '}';
  }
  return out.str();
}

// The state without the searches' rows and the preview's folder, which
// each host keeps where it likes.
std::string comparable(const Json& state) {
  std::string text;
  for (const auto& key : {"module", "screen", "messages", "base_calls", "report"}) text += text_of(state[key]) + "\n";
  for (const auto& search : state["searches"].array())
    text += "search " + search["title"].str() + " / " + search["empty_text"].str() + "\n";
  return text;
}

std::vector<Json> driver_states(const fs::path& dir) {
  const fs::path script = dir / "script.txt";
  {
    std::ofstream out(script);
    for (const auto& step : kSteps)
      if (step.script != nullptr) out << step.script << "\nstate\n";
  }
  const std::string command = std::string(VMQ35000_EXECUTABLE) + " drive --db " + VMQ_TEST_SAMPLE_DB + " --reports " +
                              VMQ_TEST_REPORTS_DIR + " --preview-dir " + (dir / "preview").string() + " < " +
                              script.string() + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  std::string output;
  std::array<char, 65536> buffer{};
  while (const auto n = std::fread(buffer.data(), 1, buffer.size(), pipe)) output.append(buffer.data(), n);
  ::pclose(pipe);
  std::vector<Json> states;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) states.push_back(apps_test::parse_json(line));
  return states;
}

TEST(DriverEquivalence, TheWebHostsStatesAreTheDriversStepByStep) {
  const fs::path dir = test_support::make_temp_folder("vmq-web-equal-");
  const auto expected = driver_states(dir);
  TestServer server;
  Browser browser(server.port());
  ASSERT_EQ(browser.login("ana", "x"), 303);
  std::size_t at = 0;
  for (const auto& step : kSteps) {
    const Json answer = browser.event(step.event);
    if (answer["reply"].has("dialog")) continue;  // the driver answered it from its queue
    SCOPED_TRACE(step.event);
    ASSERT_LT(at, expected.size());
    EXPECT_EQ(comparable(answer["reply"]["state"]), comparable(expected[at]));
    ++at;
  }
  EXPECT_EQ(at, expected.size());
  fs::remove_all(dir);
}

}  // namespace
