// ODBC speaks the database it reaches: through the PostgreSQL ODBC driver
// every bundled report is the same file as through the program's own
// PostgreSQL driver, and the screen's lookups answer the same.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/report/engine/report_definition.h"
#include "read_file.h"
#include "run_host.h"

namespace {

using test_support::read_file;

namespace fs = std::filesystem;
using apps_test::RunExtras;
using apps_test::ScratchDir;

// Both option lists lead to the same server, database and user, so a difference in output can only
// come from the path taken to the data. The password travels in an environment variable named by
// --password-env, not among the arguments.
class OdbcToPostgresql : public ::testing::Test {
 protected:
  void SetUp() override {
    dsn_ = apps_test::server_dsn("VMQ_TEST_PG_DSN");
    if (dsn_.empty()) GTEST_SKIP() << "no postgresql test server (VMQ_TEST_PG_DSN)";
    // A DSN without a password gives an empty one, as operator[] inserts the missing key; the
    // other fields are read with at(), which throws when one is absent.
    extras_.environment = {"VMQ_TEST_PASSWORD=" + dsn_["password"]};
  }
  std::vector<std::string> native() const {
    return {"--engine", "postgresql",      "--host", dsn_.at("host"), "--port",         dsn_.at("port"),
            "--db",     dsn_.at("dbname"), "--user", dsn_.at("user"), "--password-env", "VMQ_TEST_PASSWORD"};
  }
  std::vector<std::string> odbc() const {
    // Server, port and database go inside the connection string given to --db, while user and
    // password stay separate options as in native().
    return {"--engine",
            "odbc",
            "--db",
            "DRIVER={PostgreSQL Unicode};SERVER=" + dsn_.at("host") + ";PORT=" + dsn_.at("port") +
                ";DATABASE=" + dsn_.at("dbname"),
            "--user",
            dsn_.at("user"),
            "--password-env",
            "VMQ_TEST_PASSWORD"};
  }
  // `subcommand`, then the engine's options, then `rest`.
  apps_test::HostRun run(const std::string& subcommand, std::vector<std::string> engine,
                         const std::vector<std::string>& rest, const std::string& input = {}) const {
    // `engine` is a copy, so the subcommand can be put in front of it without touching the
    // caller's list.
    engine.insert(engine.begin(), subcommand);
    engine.insert(engine.end(), rest.begin(), rest.end());
    RunExtras extras = extras_;
    extras.stdin_text = input;
    return apps_test::run_host_with(engine, extras);
  }

  std::map<std::string, std::string> dsn_;
  RunExtras extras_;
};

TEST_F(OdbcToPostgresql, EveryBundledReportIsTheSameFileAsThroughTheNativeDriver) {
  std::vector<std::string> titles;
  for (const auto& entry : fs::directory_iterator(VMQ_TEST_REPORTS_DIR))
    if (entry.path().extension() == ".json") titles.push_back(host::report::load_definition(entry.path()).title);
  // An empty folder would otherwise pass, since the loop below would compare nothing.
  ASSERT_FALSE(titles.empty());
  for (const auto& title : titles) {
    SCOPED_TRACE(title);
    ScratchDir dir;
    const auto by_native = dir.path() / "native.csv";
    const auto by_odbc = dir.path() / "odbc.csv";
    // --out stands last so that `to` only has to append the path as its value.
    const std::vector<std::string> period{"--variant", title, "--from", "01/12/2026", "--to", "31/12/2026", "--out"};
    auto to = [&](const fs::path& out) {
      auto words = period;
      words.push_back(out.string());
      return words;
    };
    const auto first = run("report", native(), to(by_native));
    ASSERT_EQ(first.status, 0) << first.err;
    const auto second = run("report", odbc(), to(by_odbc));
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(read_file(by_odbc), read_file(by_native));
    // Two files without data rows would also be equal, so a minimum size is required as well.
    EXPECT_GT(read_file(by_native).size(), 200u) << "a month of the sample's has rows";
  }
}

TEST_F(OdbcToPostgresql, TheScreensLookupsAnswerAsThroughTheNativeDriver) {
  // The branch check, then the services' and the diets' searches.
  const std::string script =
      "open\ntype depIni 01/12/2026\ntype depFin 31/12/2026\nclick rbtListaServico\n"
      "choose UTI01\nclick btpServico\nclick rbtListaDieta\nchoose none\nclick btpDieta\nstate\n";
  const auto by_native = run("drive", native(), {}, script);
  const auto by_odbc = run("drive", odbc(), {}, script);
  ASSERT_EQ(by_native.status, 0) << by_native.err;
  ASSERT_EQ(by_odbc.status, 0) << by_odbc.err;
  // The whole standard output is compared, so a difference in any field of the state line fails
  // the test.
  EXPECT_EQ(by_odbc.out, by_native.out);
  // Guards against two runs that agree only because neither shows the service.
  EXPECT_NE(by_native.out.find("UTI01"), std::string::npos) << by_native.out;
}

}  // namespace
