// Who the operator is, on every engine the suite reaches: a server's login
// (through OPERADOR_LOGIN) and nothing a setting names instead; on a file
// without logins, the system account unless one is named. Read from the
// audit record of one batch run each.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "base/ascii_text.h"
#include "host/fw/operator_identity.h"
#include "run_host.h"

namespace {

namespace fs = std::filesystem;
using apps_test::ScratchDir;

// How to reach one engine and what to expect of it: options go on the command line, environment
// holds the password, and authenticates decides which outcome the named-operator test demands.
// Without authentication, login is the system account.
struct Engine {
  std::vector<std::string> options;
  std::vector<std::string> environment;
  bool authenticates{false};
  std::string login;  // as the server reports it, upper-cased
};

bool has_sqlite_odbc_driver() {
  std::ifstream drivers("/etc/odbcinst.ini");
  std::stringstream text;
  text << drivers.rdbuf();
  return text.str().find("[SQLite3]") != std::string::npos;
}

std::optional<Engine> engine_named(const std::string& name) {
  if (name == "sqlite") return Engine{{"--db", VMQ_TEST_SAMPLE_DB}, {}, false, host::SystemAccount()};
  if (name == "odbc") {
    if (!has_sqlite_odbc_driver()) return std::nullopt;
    return Engine{{"--engine", "odbc", "--db", std::string("DRIVER=SQLite3;Database=") + VMQ_TEST_SAMPLE_DB},
                  {},
                  false,
                  host::SystemAccount()};
  }
  auto dsn = apps_test::server_dsn(name == "postgresql" ? "VMQ_TEST_PG_DSN" : "VMQ_TEST_FB_DSN");
  if (dsn.empty()) return std::nullopt;
  const std::string login = base::to_upper_ascii(dsn["user"]);
  return Engine{{"--engine", name, "--host", dsn["host"], "--port", dsn["port"], "--db", dsn["dbname"], "--user",
                 dsn["user"], "--password-env", "VMQ_TEST_PASSWORD"},
                {"VMQ_TEST_PASSWORD=" + dsn["password"]},
                true,
                login};
}

struct Outcome {
  apps_test::HostRun run;
  std::optional<apps_test::Json> record;
};

// Runs one batch report with its own configuration, whose audit file lies in the scratch folder.
// The record is read before the return, while dir is still in scope. Without an audit line, record
// stays empty, which is how the tests tell that nothing was recorded.
Outcome run_as(const Engine& engine, const std::vector<std::string>& extra) {
  ScratchDir dir;
  const auto records = dir.path() / "audit.jsonl";
  const auto config = dir.path() / "vmq35000.ini";
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // host starts.
  std::ofstream(config) << "[audit]\nfile = " << records.string() << "\n";
  std::vector<std::string> args{"report", "--config", config.string()};
  args.insert(args.end(), engine.options.begin(), engine.options.end());
  args.insert(args.end(), extra.begin(), extra.end());
  args.insert(args.end(), {"--from", "01/12/2026", "--to", "01/12/2026", "--out", (dir.path() / "m.csv").string()});
  apps_test::RunExtras extras;
  extras.environment = engine.environment;
  Outcome outcome{apps_test::run_host_with(args, extras), std::nullopt};
  std::ifstream in(records);
  if (std::string line; std::getline(in, line)) outcome.record = apps_test::parse_json(line);
  return outcome;
}

class OperatorIdentity : public testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    engine_ = engine_named(GetParam());
    // A skip in SetUp keeps the test body from running, so the tests may dereference engine_
    // without checking it.
    if (!engine_) GTEST_SKIP() << "no " << GetParam() << " for the suite";
  }
  std::optional<Engine> engine_;
};

TEST_P(OperatorIdentity, NoOperatorNamedWorksAsTheLoginsMappedOperator) {
  const auto outcome = run_as(*engine_, {});
  ASSERT_EQ(outcome.run.status, 0) << outcome.run.err;
  // Ends the test here if no record was written, since the next lines dereference it.
  ASSERT_TRUE(outcome.record);
  EXPECT_EQ((*outcome.record)["login"].str(), engine_->login);
  // The servers' test login and the sample's '*' both map to ADMIN.
  EXPECT_EQ((*outcome.record)["operator"].str(), "ADMIN");
}

TEST_P(OperatorIdentity, ANamedOperatorCountsOnlyWhereNoLoginWasAuthenticated) {
  const auto other = run_as(*engine_, {"--operator", "NUTRI"});
  // With an authenticated login, another operator's name is refused with status 2 and a message
  // giving both names. Without one, the given name becomes the operator while the recorded login
  // stays the system account.
  if (engine_->authenticates) {
    EXPECT_EQ(other.run.status, 2) << other.run.err;
    EXPECT_NE(other.run.err.find("'NUTRI'"), std::string::npos) << other.run.err;
    EXPECT_NE(other.run.err.find(engine_->login), std::string::npos) << other.run.err;
    EXPECT_FALSE(other.record) << "nothing ran, so nothing is on record";
    // Naming the login's own operator, in any case, is no conflict.
    const auto same = run_as(*engine_, {"--operator", "admin"});
    EXPECT_EQ(same.run.status, 0) << same.run.err;
  } else {
    ASSERT_EQ(other.run.status, 0) << other.run.err;
    ASSERT_TRUE(other.record);
    EXPECT_EQ((*other.record)["operator"].str(), "NUTRI");
    EXPECT_EQ((*other.record)["login"].str(), engine_->login);
  }
}

// A site database from before OPERADOR_LOGIN: the account's refusal says
// which table and row to add.
TEST(OperatorIdentityDeployment, ADatabaseWithoutTheTableSaysWhatToAdd) {
  ScratchDir dir;
  const auto database = dir.path() / "site.db";
  fs::copy_file(VMQ_TEST_SAMPLE_DB, database);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
  // The sample's '*' row makes every account ADMIN; without the table the
  // account works as itself, which has no branch.
  EXPECT_EQ(sqlite3_exec(db, "DROP TABLE OPERADOR_LOGIN", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  std::vector<Engine> engines{{{"--db", database.string()}, {}, false, host::SystemAccount()}};
  // The same file through unixODBC's SQLite driver, where it is there.
  if (has_sqlite_odbc_driver())
    engines.push_back({{"--engine", "odbc", "--db", "DRIVER=SQLite3;Database=" + database.string()},
                       {},
                       false,
                       host::SystemAccount()});
  for (const auto& engine : engines) {
    SCOPED_TRACE(engine.options.front());
    const auto outcome = run_as(engine, {});
    EXPECT_NE(outcome.run.status, 0);
    const std::string& err = outcome.run.err;
    EXPECT_NE(err.find("O operador '" + engine.login + "' não tem acesso à filial '0001'."), std::string::npos) << err;
    EXPECT_NE(err.find("Este banco não tem a tabela OPERADOR_LOGIN"), std::string::npos) << err;
    EXPECT_NE(err.find("INSERT INTO OPERADOR_LOGIN (DSLOGIN, CDOPERADOR) VALUES ('" + engine.login + "', "),
              std::string::npos)
        << err;
  }
}

// A login that may read every table but OPERADOR_LOGIN: which operator it
// is can not be known, so nothing runs, and the message names the grant in
// the engine's words.
TEST(OperatorIdentityDeployment, ALoginThatMayNotReadTheTableIsRefusedNamingTheGrant) {
  const struct {
    const char* engine;
    const char* variable;
    const char* login;  // as the server spells it
    const char* grant;
  } cases[] = {
      {"postgresql", "VMQ_TEST_PG_NOGRANT_DSN", "vmq_nogrant", "GRANT SELECT ON OPERADOR_LOGIN TO vmq_nogrant."},
      {"firebird", "VMQ_TEST_FB_NOGRANT_DSN", "VMQ_NOGRANT", "GRANT SELECT ON OPERADOR_LOGIN TO USER VMQ_NOGRANT."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.engine);
    auto dsn = apps_test::server_dsn(c.variable);
    if (dsn.empty()) GTEST_SKIP() << c.variable << " is not set";
    const Engine engine{{"--engine", c.engine, "--host", dsn["host"], "--port", dsn["port"], "--db", dsn["dbname"],
                         "--user", dsn["user"], "--password-env", "VMQ_TEST_PASSWORD"},
                        {"VMQ_TEST_PASSWORD=" + dsn["password"]},
                        true,
                        "VMQ_NOGRANT"};
    const auto outcome = run_as(engine, {});
    EXPECT_EQ(outcome.run.status, 1) << outcome.run.err;
    EXPECT_NE(outcome.run.err.find(std::string("o login '") + c.login + "' não pode lê-la"), std::string::npos)
        << outcome.run.err;
    EXPECT_NE(outcome.run.err.find(c.grant), std::string::npos) << outcome.run.err;
    EXPECT_FALSE(outcome.record) << "nothing ran, so nothing is on record";
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, OperatorIdentity, testing::Values("sqlite", "odbc", "postgresql", "firebird"),
                         [](const testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

}  // namespace
