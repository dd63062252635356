// Cancelar during a report: the run stops, nothing is handed out, and the
// session goes on to a next run that is not cancelled. The run is held
// (hold_staging_file.so, preloaded into the worker) from the moment its
// output's staging file exists until the cancel has been sent, so it is
// under way when the cancel comes however fast the machine is.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <vector>

#include "temp_folder.h"
#include "web_fixture.h"

namespace {

namespace fs = std::filesystem;
using apps_test::Json;

// The fixture preloaded before everything: a sanitizer build's runtime
// must otherwise come first.
void preload_hold() {
  const char* given = std::getenv("ASAN_OPTIONS");
  const std::string options =
      (given != nullptr && *given != '\0' ? std::string(given) + ":" : std::string()) + "verify_asan_link_order=0";
  ::setenv("ASAN_OPTIONS", options.c_str(), 1);
  ::setenv("LD_PRELOAD", VMQ_TEST_HOLD_LIBRARY, 1);
}
using web_test::Browser;
using web_test::TestServer;

constexpr const char* kCancelled = "Geração do relatório cancelada.";

std::vector<std::string> messages_of(const Json& answer) {
  std::vector<std::string> texts;
  for (const auto& message : answer["reply"]["state"]["messages"].array()) texts.push_back(message.str());
  return texts;
}

// The report folder with its main query made to wait far longer than any
// test before its first row: only a cancel ends it.
fs::path reports_with_a_query_that_waits(const fs::path& dir) {
  const fs::path reports = dir / "reports";
  fs::copy(VMQ_TEST_REPORTS_DIR, reports);
  const fs::path definition = reports / "VMQ350.json";
  std::ifstream in(definition);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const std::string from = "FROM PRESCDIETA P ";
  const std::string delay =
      "CROSS JOIN (WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 1000000000) "
      "SELECT COUNT(*) AS C FROM N) DEMORA ";
  const auto at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("the main query has no " + from);
  text.insert(at + from.size(), delay);
  std::ofstream(definition, std::ios::trunc) << text;
  return reports;
}

TEST(WebCancel, CancelarStopsTheRunAndTheNextOneGoesThrough) {
  const fs::path dir = test_support::make_temp_folder("vmq-web-cancel-");
  const fs::path fifo = dir / "release";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The workers this test's server starts inherit these.
  ::setenv("VMQ_TEST_HOLD_FIFO", fifo.c_str(), 1);
  preload_hold();
  TestServer server;
  Browser browser(server.port());
  ASSERT_EQ(browser.login("ana", "x"), 303);
  ::unsetenv("LD_PRELOAD");
  browser.event(R"({"kind":"open"})");
  browser.event(R"({"kind":"type","name":"depIni","text":"01/11/2026"})");
  browser.event(R"({"kind":"type","name":"depFin","text":"31/01/2027"})");
  ASSERT_EQ(browser.event(R"({"kind":"click","name":"sbtSalvarComo"})")["reply"]["dialog"]["kind"].str(), "file");

  auto saving = std::async(std::launch::async, [&] { return browser.event(R"({"kind":"file","format":"pdf"})"); });
  // Opening the FIFO waits until the held run opens it: the run is under way.
  const int release = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(release, 0);
  EXPECT_EQ(browser.post("/cancel", "", true).status, 200);
  ASSERT_EQ(::write(release, "x", 1), 1);
  ::close(release);
  const Json cancelled = saving.get();
  EXPECT_TRUE(cancelled["downloads"].array().empty());
  EXPECT_EQ(messages_of(cancelled), std::vector<std::string>{kCancelled});

  // The next run is held too; released at once, it goes through.
  browser.event(R"({"kind":"click","name":"sbtSalvarComo"})");
  auto again = std::async(std::launch::async, [&] { return browser.event(R"({"kind":"file","format":"pdf"})"); });
  const int next = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(next, 0);
  ASSERT_EQ(::write(next, "x", 1), 1);
  ::close(next);
  const Json saved = again.get();
  EXPECT_EQ(saved["downloads"].array().size(), 1u) << saved["reply"]["state"]["messages"][0].str();
  ::unsetenv("VMQ_TEST_HOLD_FIFO");
  fs::remove_all(dir);
}

// Cancelar while the engine works inside the query, before its first row:
// the run ends as cancelled, never as the query's failure, and the session
// goes on.
TEST(WebCancel, CancelarInsideTheQueryIsACancelNotAFailure) {
  const fs::path dir = test_support::make_temp_folder("vmq-web-slow-");
  web_test::ServerSetup setup;
  setup.reports = reports_with_a_query_that_waits(dir);
  TestServer server(setup);
  Browser browser(server.port());
  ASSERT_EQ(browser.login("ana", "x"), 303);
  browser.event(R"({"kind":"open"})");
  browser.event(R"({"kind":"type","name":"depIni","text":"01/12/2026"})");
  browser.event(R"({"kind":"type","name":"depFin","text":"31/12/2026"})");
  auto previewing =
      std::async(std::launch::async, [&] { return browser.event(R"({"kind":"click","name":"sbtPreview"})"); });
  // The run tells its progress while the engine works: it is under way.
  double seq = 0;
  for (;;) {
    const Json news =
        apps_test::parse_json(browser.get("/events?after=" + std::to_string(static_cast<long>(seq))).body);
    ASSERT_FALSE(news.has("closed"));
    seq = news["seq"].number();
    if (!news["progress"].is_null()) break;
  }
  EXPECT_EQ(browser.post("/cancel", "", true).status, 200);
  const Json cancelled = previewing.get();
  EXPECT_EQ(messages_of(cancelled), std::vector<std::string>{kCancelled});
  EXPECT_TRUE(cancelled["preview"].array().empty());
  EXPECT_EQ(browser
                .event(R"({"kind":"type","name":"depIni","text":"02/12/2026"})")["reply"]["state"]["screen"]["controls"]
                                                                                ["depIni"]["text"]
                .str(),
            "02/12/2026");
  fs::remove_all(dir);
}

TEST(WebCancel, ASessionGoesOnWhileAnothersReportRuns) {
  const fs::path dir = test_support::make_temp_folder("vmq-web-hold-");
  const fs::path fifo = dir / "release";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ::setenv("VMQ_TEST_HOLD_FIFO", fifo.c_str(), 1);
  preload_hold();
  web_test::ServerSetup setup;
  setup.web.report_workers = 1;
  TestServer server(setup);
  Browser running(server.port());
  Browser other(server.port());
  ASSERT_EQ(running.login("ana", "x"), 303);
  ASSERT_EQ(other.login("bia", "x"), 303);
  ::unsetenv("LD_PRELOAD");
  running.event(R"({"kind":"open"})");
  other.event(R"({"kind":"open"})");
  running.event(R"({"kind":"type","name":"depIni","text":"01/12/2026"})");
  running.event(R"({"kind":"type","name":"depFin","text":"31/12/2026"})");
  running.event(R"({"kind":"click","name":"sbtSalvarComo"})");
  auto saving = std::async(std::launch::async, [&] { return running.event(R"({"kind":"file","format":"pdf"})"); });
  const int release = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(release, 0);
  // The one report worker is taken and the run is held: the other session
  // still types, searches and answers.
  const Json typed = other.event(R"({"kind":"type","name":"depIni","text":"02/12/2026"})");
  EXPECT_EQ(typed["reply"]["state"]["screen"]["controls"]["depIni"]["text"].str(), "02/12/2026");
  EXPECT_EQ(
      other.event(R"({"kind":"key","name":"depIni","key":"Shift+Tab"})")["reply"]["state"]["screen"]["focused"].str(),
      "rbtTodosDieta");
  // Its report waits for the one worker, and the page is told so.
  other.event(R"({"kind":"type","name":"depFin","text":"31/12/2026"})");
  other.event(R"({"kind":"click","name":"sbtSalvarComo"})");
  const auto seq = apps_test::parse_json(other.get("/events?after=0").body)["seq"].number();
  auto waiting = std::async(std::launch::async, [&] { return other.event(R"({"kind":"file","format":"pdf"})"); });
  const Json told = apps_test::parse_json(other.get("/events?after=" + std::to_string(static_cast<long>(seq))).body);
  EXPECT_TRUE(told["waiting"].boolean());
  EXPECT_TRUE(told["running"].boolean());

  ASSERT_EQ(::write(release, "x", 1), 1);
  ::close(release);
  EXPECT_EQ(saving.get()["downloads"].array().size(), 1u);
  // Now the other run has the worker, and is held in its turn.
  const int next = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(next, 0);
  ASSERT_EQ(::write(next, "x", 1), 1);
  ::close(next);
  EXPECT_EQ(waiting.get()["downloads"].array().size(), 1u);
  ::unsetenv("VMQ_TEST_HOLD_FIFO");
  fs::remove_all(dir);
}

TEST(WebCancel, ASessionWaitingForAReportWorkerClosesAtOnce) {
  const fs::path dir = test_support::make_temp_folder("vmq-web-wait-");
  const fs::path fifo = dir / "release";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ::setenv("VMQ_TEST_HOLD_FIFO", fifo.c_str(), 1);
  preload_hold();
  web_test::ServerSetup setup;
  setup.web.report_workers = 1;
  TestServer server(setup);
  Browser running(server.port());
  Browser other(server.port());
  ASSERT_EQ(running.login("ana", "x"), 303);
  ASSERT_EQ(other.login("bia", "x"), 303);
  ::unsetenv("LD_PRELOAD");
  for (Browser* browser : {&running, &other}) {
    browser->event(R"({"kind":"open"})");
    browser->event(R"({"kind":"type","name":"depIni","text":"01/12/2026"})");
    browser->event(R"({"kind":"type","name":"depFin","text":"31/12/2026"})");
    browser->event(R"({"kind":"click","name":"sbtSalvarComo"})");
  }
  auto saving = std::async(std::launch::async, [&] { return running.event(R"({"kind":"file","format":"pdf"})"); });
  const int release = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(release, 0);
  const auto seq = apps_test::parse_json(other.get("/events?after=0").body)["seq"].number();
  auto waiting = std::async(std::launch::async, [&] { return other.post_event(R"({"kind":"file","format":"pdf"})"); });
  const Json told = apps_test::parse_json(other.get("/events?after=" + std::to_string(static_cast<long>(seq))).body);
  ASSERT_TRUE(told["waiting"].boolean());
  // Logged out while it waits: the session goes without waiting for the
  // other's run, and its request is answered.
  EXPECT_EQ(other.post("/logout", "csrf=" + other.csrf(), false).status, 303);
  EXPECT_EQ(server.server().session_count(), 1u);
  EXPECT_NE(waiting.get().body.find("closed"), std::string::npos);
  ASSERT_EQ(::write(release, "x", 1), 1);
  ::close(release);
  EXPECT_EQ(saving.get()["downloads"].array().size(), 1u);
  ::unsetenv("VMQ_TEST_HOLD_FIFO");
  fs::remove_all(dir);
}

}  // namespace
