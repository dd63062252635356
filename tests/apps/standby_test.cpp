// The report and the screen's lookups on a PostgreSQL hot standby give what
// they give on its primary: every output format, and every search list.
// Runs when tools/test_servers.sh started both (VMQ_TEST_PG_DSN and
// VMQ_TEST_PG_STANDBY_DSN); skipped otherwise.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "run_host.h"

namespace {

namespace fs = std::filesystem;
using apps_test::ScratchDir;

// The options and environment that reach the server a DSN names; the
// password travels in an environment variable, as a deployment has it.
struct Server {
  std::vector<std::string> options;
  std::vector<std::string> environment;
};

// Turns a DSN of space-separated key=value words into program arguments. For example, "host=db
// port=5433 dbname=vmq password=x" adds --host db, --port 5433 and --db vmq to the options, and
// puts VMQ_TEST_SERVER_PASSWORD=x in the environment. Keys other than password and dbname pass
// through as option names, and a value must hold no spaces. An unset or empty variable gives
// nullopt, which SetUp turns into a skip.
std::optional<Server> server(const char* variable) {
  const char* dsn = std::getenv(variable);
  if (dsn == nullptr || *dsn == '\0') return std::nullopt;
  Server found{{"--engine", "postgresql", "--password-env", "VMQ_TEST_SERVER_PASSWORD"}, {}};
  std::istringstream words(dsn);
  for (std::string word; words >> word;) {
    // The first '=' splits the word, so a value may itself contain '='.
    const auto equals = word.find('=');
    const std::string key = word.substr(0, equals);
    const std::string value = word.substr(equals + 1);
    if (key == "password")
      found.environment.push_back("VMQ_TEST_SERVER_PASSWORD=" + value);
    else if (key == "dbname")
      found.options.insert(found.options.end(), {"--db", value});
    else
      found.options.insert(found.options.end(), {"--" + key, value});
  }
  return found;
}

// Returns what the command writes to standard output. Its exit status is not looked at: a tool
// that fails to start gives an empty string, which the size check on the primary's output turns
// into a failure.
std::string output_of(const std::string& command) {
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  // Appending by the count read, not as a C string, keeps zero bytes in the output.
  char buffer[65536];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe.get())) out.append(buffer, n);
  return out;
}

// What an output says, without what differs from one run to the next (the
// time stamps a PDF and an XLSX file carry inside).
std::string content(const fs::path& output) {
  const auto extension = output.extension();
  if (extension == ".pdf") return output_of("pdftotext -layout '" + output.string() + "' -");
  // Cells can refer to shared strings by index, so the sheet and the string table are both needed
  // to compare the text.
  if (extension == ".xlsx")
    return output_of("unzip -p '" + output.string() + "' xl/worksheets/sheet1.xml xl/sharedStrings.xml");
  if (fs::is_directory(output)) {
    // Each page is preceded by its file name, so a renamed page counts as a difference too.
    std::string pages;
    for (const auto& page : fs::directory_iterator(output))
      pages += page.path().filename().string() + "\n" + apps_test::read_file(page.path());
    return pages;
  }
  return apps_test::read_file(output);
}

const std::vector<std::string> kFilters{
    "report",     "--reports",   VMQ_TEST_REPORTS_DIR, "--from", "01/12/2026", "--to", "31/12/2026",
    "--services", "UTI01,CLM01", "--time-from",        "06:00",  "--time-to",  "22:00"};

class Standby : public testing::Test {
 protected:
  void SetUp() override {
    primary_ = server("VMQ_TEST_PG_DSN");
    standby_ = server("VMQ_TEST_PG_STANDBY_DSN");
    // A skip in SetUp keeps the test body from running, so the tests dereference both optionals
    // without checking them.
    if (!primary_ || !standby_) GTEST_SKIP() << "VMQ_TEST_PG_DSN and VMQ_TEST_PG_STANDBY_DSN are not both set";
  }

  // The arguments are taken by value, so adding the server's options leaves the caller's list as
  // it was.
  apps_test::HostRun run(const Server& on, std::vector<std::string> args, const std::string& script = {}) {
    args.insert(args.end(), on.options.begin(), on.options.end());
    return apps_test::run_host_with_folders(args, on.environment, script);
  }

  std::optional<Server> primary_;
  std::optional<Server> standby_;
};

TEST_F(Standby, EveryOutputEqualsThePrimarys) {
  struct Output {
    const char* name;
    std::vector<std::string> options;  // {} : --out NAME
  };
  const std::vector<Output> outputs{{"mapa.csv", {}},
                                    {"mapa.html", {}},
                                    {"mapa.xlsx", {}},
                                    {"mapa.pdf", {}},
                                    {"printed.pdf", {"--print", "--print-pdf"}},
                                    {"pages", {"--preview"}}};
  for (const auto& output : outputs) {
    SCOPED_TRACE(output.name);
    ScratchDir dir;
    std::vector<std::string> contents;
    // The primary runs first, so contents[0] is its output and contents[1] the standby's.
    for (const Server* on : {&*primary_, &*standby_}) {
      const auto target = dir.path() / (on == &*primary_ ? "primary" : "standby") / output.name;
      // Only the parent folder is made here; the run itself has to create the target.
      fs::create_directories(target.parent_path());
      auto args = kFilters;
      if (output.options.empty())
        args.insert(args.end(), {"--out", target.string()});
      else
        args.insert(args.end(), output.options.begin(), output.options.end());
      // The path goes last, as the value of the final option: --print --print-pdf PATH, or
      // --preview PATH.
      if (!output.options.empty()) args.push_back(target.string());
      const auto result = run(*on, args);
      ASSERT_EQ(result.status, 0) << result.err;
      contents.push_back(content(target));
    }
    // Without a minimum size, two equally empty outputs would pass the comparison below.
    EXPECT_GT(contents[0].size(), 500u) << "the primary's output is too small to show anything";
    EXPECT_EQ(contents[0], contents[1]);
  }
}

TEST_F(Standby, LookupsEqualThePrimarys) {
  const std::string script =
      "open\n"
      "type medFilial 0002\n"
      "focus depIni\n"
      "pick none\n"
      "click btpFilial\n"
      "click rbtListaServico\n"
      "choose none\n"
      "click btpServico\n"
      "click rbtListaDieta\n"
      "choose none\n"
      "click btpDieta\n"
      "state\n";
  const auto on_primary = run(*primary_, {"drive", "--reports", VMQ_TEST_REPORTS_DIR}, script);
  const auto on_standby = run(*standby_, {"drive", "--reports", VMQ_TEST_REPORTS_DIR}, script);
  ASSERT_EQ(on_primary.status, 0) << on_primary.err;
  ASSERT_EQ(on_standby.status, 0) << on_standby.err;
  const auto states = on_primary.states();
  // The script asks for the state once, at its end; this also guards the states[0] lookups that
  // follow.
  ASSERT_EQ(states.size(), 1u) << on_primary.out;
  // Three searches match the script's three btp clicks. This check and the next show that the
  // primary really found something, so that equal outputs mean more than two runs that both came
  // back empty.
  EXPECT_EQ(states[0]["searches"].array().size(), 3u) << on_primary.out;
  EXPECT_FALSE(states[0]["screen"]["controls"]["edtFilial"]["text"].str().empty()) << on_primary.out;
  EXPECT_EQ(on_standby.out, on_primary.out);
}

}  // namespace
