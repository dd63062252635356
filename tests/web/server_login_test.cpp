// On a database server the login page's user and password are the user's
// own connection: the right one opens the screen as that login's operator,
// a wrong one opens nothing, and neither is ever shown back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../db/server_fixture.h"
#include "read_file.h"
#include "temp_folder.h"
#include "web_fixture.h"

namespace {

namespace fs = std::filesystem;
using web_test::Browser;
using web_test::ServerSetup;
using web_test::TestServer;

// The parameter is the engine's name, used both to find the test server's settings and as the
// --engine argument.
class ServerLogin : public ::testing::TestWithParam<std::string> {};

TEST_P(ServerLogin, TheLoginIsTheUsersOwnConnectionAndItsOperator) {
  const auto dsn = host::db::testing::server_settings(GetParam());
  if (!dsn) GTEST_SKIP() << host::db::testing::server_variable(GetParam()) << " is not set";
  const fs::path dir = test_support::make_temp_folder("vmq-web-login-");
  const fs::path records = dir / "records.jsonl";
  // The stream is a temporary, so the settings file is written out and closed at the end of this
  // statement, before the server is started with it.
  std::ofstream(dir / "vmq35000.ini") << "[audit]\nfile = " << records.string() << "\n";

  ServerSetup setup;
  setup.embedded_engine = false;
  setup.config = dir / "vmq35000.ini";
  setup.engine_arguments = {"--engine", GetParam(),   "--host", dsn->host, "--port", std::to_string(dsn->port),
                            "--db",     dsn->database};
  TestServer server(setup);

  Browser wrong(server.port());
  // The real password with one letter more: the user exists, and only the password can be the
  // reason for the refusal.
  EXPECT_EQ(wrong.login(dsn->user, dsn->password + "x"), 401);
  EXPECT_EQ(server.server().session_count(), 0u);

  Browser browser(server.port());
  ASSERT_EQ(browser.login(dsn->user, dsn->password), 303);
  const auto opened = browser.event(R"({"kind":"open"})");
  EXPECT_EQ(opened["reply"]["state"]["screen"]["focused"].str(), "medFilial");
  EXPECT_EQ(browser.get("/").body.find(dsn->password), std::string::npos);

  browser.event(R"({"kind":"type","name":"depIni","text":"01/12/2026"})");
  browser.event(R"({"kind":"type","name":"depFin","text":"31/12/2026"})");
  // Saving takes two events: the click asks for a format and the file event answers it. The
  // finished output is what leaves the audit record read below.
  browser.event(R"({"kind":"click","name":"sbtSalvarComo"})");
  const auto saved = browser.event(R"({"kind":"file","format":"csv"})");
  ASSERT_EQ(saved["downloads"].array().size(), 1u) << saved["reply"]["state"]["messages"][0].str();
  // The whole file is parsed as one JSON value, so the steps above must make a single output. A
  // second save would add a record and need reading line by line.
  const auto record = apps_test::parse_json(test_support::read_file(records));
  EXPECT_EQ(record["operator"].str(), "ADMIN");  // the test login's operator
  EXPECT_EQ(record["remote_address"].str(), "127.0.0.1");
  EXPECT_EQ(test_support::read_file(records).find(dsn->password), std::string::npos);
  fs::remove_all(dir);
}

// The last argument names each test after its engine, so a run shows /postgresql and /firebird
// instead of /0 and /1.
INSTANTIATE_TEST_SUITE_P(Engines, ServerLogin, ::testing::Values("postgresql", "firebird"),
                         [](const ::testing::TestParamInfo<std::string>& engine) { return engine.param; });

}  // namespace
