// Imprimir in the browser prints on the server's queue the settings name,
// as the batch run does: a job on that queue, no download, and the output's
// record with the browser's address. The queue is on a print service of
// the test's own (tests/print_service).
#include <gtest/gtest.h>

#include <regex>

#include "print_service.h"
#include "web_fixture.h"

namespace {

using apps_test::Json;
using print_test::PrintService;
using web_test::Browser;
using web_test::ServerSetup;
using web_test::TestServer;

TEST(WebPrint, PrintsOnTheSitesQueue) {
  PrintService service;
  if (!service.unavailable().empty()) GTEST_SKIP() << service.unavailable();
  const std::string queue = service.add_queue("web");
  ServerSetup setup;
  setup.extra_arguments = {"--printer", queue};
  TestServer server(setup);
  Browser browser(server.port());
  ASSERT_EQ(browser.login("ana", "x"), 303);
  browser.event(R"({"kind":"open"})");
  browser.event(R"({"kind":"type","name":"depIni","text":"18/12/2026"})");
  browser.event(R"({"kind":"type","name":"depFin","text":"18/12/2026"})");
  const Json printed = browser.event(R"({"kind":"click","name":"sbtPrint"})");
  EXPECT_TRUE(printed["reply"]["state"]["messages"].array().empty()) << printed["reply"]["state"]["messages"][0].str();
  EXPECT_TRUE(printed["downloads"].array().empty());
  const std::string jobs = print_test::shell("lpstat -W all -o " + queue).second;
  std::smatch job;
  ASSERT_TRUE(std::regex_search(jobs, job, std::regex(queue + "-[0-9]+"))) << jobs;
  EXPECT_FALSE(PrintService::printed_file(job.str()).empty());
}

TEST(WebPrint, WithoutAPrinterThePrintIsAPdfDownload) {
  TestServer server;
  Browser browser(server.port());
  ASSERT_EQ(browser.login("ana", "x"), 303);
  browser.event(R"({"kind":"open"})");
  browser.event(R"({"kind":"type","name":"depIni","text":"18/12/2026"})");
  browser.event(R"({"kind":"type","name":"depFin","text":"18/12/2026"})");
  const Json printed = browser.event(R"({"kind":"click","name":"sbtPrint"})");
  ASSERT_EQ(printed["downloads"].array().size(), 1u) << printed["reply"]["state"]["messages"][0].str();
  EXPECT_EQ(printed["downloads"][0]["name"].str(), "VMQ350.pdf");
  const auto file = browser.get(printed["downloads"][0]["url"].str());
  EXPECT_TRUE(file.body.starts_with("%PDF-"));
  // The next print is a file of its own.
  const Json again = browser.event(R"({"kind":"click","name":"sbtPrint"})");
  ASSERT_EQ(again["downloads"].array().size(), 1u);
  EXPECT_NE(again["downloads"][0]["url"].str(), printed["downloads"][0]["url"].str());
  EXPECT_EQ(browser.get(again["downloads"][0]["url"].str()).status, 200);
}

}  // namespace
