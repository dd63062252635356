// Interrupts and stalls, as a user meets them: SIGTERM while the driver
// waits for input, SIGTERM while a query runs for minutes on each engine,
// a server that accepts the connection and never answers.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "host/report/engine/report_definition.h"
#include "run_host.h"

namespace apps_test {
namespace {

using namespace std::chrono_literals;

bool holds_runtime_folder(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().filename().string().rfind("vmq35000-runtime-", 0) == 0) return true;
  return false;
}

// Whether a thread of the process is blocked in read(2) on descriptor 0:
// /proc/PID/task/TID/syscall starts with the call's number and first argument.
bool reads_standard_input(int pid) {
  std::error_code ignored;
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", ignored)) {
    std::ifstream syscall(task.path() / "syscall");
    std::string number, descriptor;
    if (syscall >> number >> descriptor && number == "0" && descriptor == "0x0") return true;
  }
  return false;
}

bool has_staging_file(const std::filesystem::path& folder) {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
    if (entry.path().filename().string().rfind(".vmq-report-", 0) == 0) return true;
  return false;
}

// Whether the process has ended (gone, or a zombie not yet waited for).
bool has_ended(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return true;
  const auto close = line.rfind(')');
  return close == std::string::npos || line.compare(close + 1, 3, " Z ") == 0;
}

TEST(Interrupts, TermWhileTheDriverWaitsForInputLeavesNoRuntimeFolder) {
  ScratchDir tmp;
  bool seen = false;
  bool waiting = false;
  RunExtras extras;
  extras.environment = {"TMPDIR=" + tmp.path().string(), "XDG_RUNTIME_DIR="};
  extras.stdin_stays_open = true;
  extras.meanwhile = [&](int pid) {
    for (int i = 0; i < 200 && !seen; ++i) {
      seen = holds_runtime_folder(tmp.path());
      std::this_thread::sleep_for(50ms);
    }
    // Signalled once a thread of it waits in read(2) on its standard input.
    for (int i = 0; i < 400 && seen && !reads_standard_input(pid); ++i) std::this_thread::sleep_for(25ms);
    waiting = reads_standard_input(pid);
    ::kill(pid, SIGTERM);
    // Its input stays open until the signal has ended it: an end of input
    // that came at the same moment would let the driver finish first.
    for (int i = 0; i < 200 && !has_ended(pid); ++i) std::this_thread::sleep_for(25ms);
  };
  const auto run = run_host_with({"drive"}, extras);
  EXPECT_TRUE(seen) << "the run made no runtime folder: the case shows nothing";
  EXPECT_TRUE(waiting) << "fixture: the driver never waited on its input";
  EXPECT_EQ(run.status, 128 + SIGTERM) << run.err;
  EXPECT_FALSE(holds_runtime_folder(tmp.path()));
}

std::string slow_condition(const std::string& engine) {
  if (engine == "postgresql") return "SELECT COUNT(*) FROM pg_sleep(300)";
  if (engine == "firebird") return "SELECT COUNT(*) FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D";
  return "SELECT COUNT(*) FROM (WITH RECURSIVE C(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM C "
         "WHERE I < 5000000000) SELECT I FROM C)";
}

// The bundled definition whose main query first waits for minutes.
void write_stalling_definition(const std::filesystem::path& folder, const std::string& engine) {
  auto definition = host::report::load_definition(std::filesystem::path(VMQ_TEST_REPORTS_DIR) / "VMQ350.json");
  for (auto& query : definition.queries) {
    if (!query.main) continue;
    const auto stall = [&](std::string& sql) {
      sql = "SELECT * FROM (" + sql + ") STALLED WHERE (" + slow_condition(engine) + ") >= 0";
    };
    stall(query.sql);
    for (auto& [name, sql] : query.engine_sql) stall(sql);
  }
  host::report::save_definition(definition, folder / "VMQ350.json");
}

// What a command prints on its standard output (popen: the test's own
// arguments only).
std::string output_of(const std::string& command) {
  std::string text;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    ::pclose(pipe);
  }
  return text;
}

std::string shell_quoted(const std::string& word) {
  std::string out = "'";
  for (const char c : word) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Whether the server shows the stalled statement running now, seen from a
// session of the same login (Firebird's monitoring tables show a login its
// own attachments).
bool server_runs_stalled_query(const std::string& engine, std::map<std::string, std::string> dsn) {
  if (engine == "postgresql") {
    const std::string connection = "host=" + dsn["host"] + " port=" + dsn["port"] + " dbname=" + dsn["dbname"] +
                                   " user=" + dsn["user"] + " password=" + dsn["password"];
    // The statement's text is cut at track_activity_query_size: the
    // stalled query is known by its start.
    return output_of("psql -X -tA " + shell_quoted(connection) +
                     " -c \"SELECT COUNT(*) FROM pg_stat_activity WHERE state = 'active' AND "
                     "left(query, 15) = 'SELECT * FROM (' AND pid <> pg_backend_pid()\" 2>/dev/null")
        .starts_with("1");
  }
  const std::string script =
      "SET HEADING OFF; SELECT COUNT(*) FROM MON$STATEMENTS S JOIN MON$ATTACHMENTS A "
      "ON A.MON$ATTACHMENT_ID = S.MON$ATTACHMENT_ID WHERE S.MON$STATE = 1 AND "
      "A.MON$ATTACHMENT_ID <> CURRENT_CONNECTION AND S.MON$SQL_TEXT CONTAINING 'STALLED';";
  const auto count = output_of("echo " + shell_quoted(script) + " | isql-fb -q -u " + shell_quoted(dsn["user"]) +
                               " -p " + shell_quoted(dsn["password"]) + " " +
                               shell_quoted(dsn["host"] + "/" + dsn["port"] + ":" + dsn["dbname"]) + " 2>/dev/null");
  return count.find_first_of("123456789") != std::string::npos;
}

class StalledQuery : public ::testing::TestWithParam<const char*> {};

TEST_P(StalledQuery, TermCancelsItThroughTheEngineAndWritesNothing) {
  const std::string engine = GetParam();
  ScratchDir scratch;
  // A month of the sample's: the slow condition is only reached through a row.
  std::vector<std::string> args{"report", "--engine",   engine, "--reports", scratch.path().string(),
                                "--from", "01/12/2026", "--to", "31/12/2026"};
  RunExtras extras;
  std::map<std::string, std::string> server;  // the DSN of a server engine
  if (engine == "sqlite") {
    args.insert(args.end(), {"--db", VMQ_TEST_SAMPLE_DB});
  } else if (engine == "odbc") {
    std::ifstream drivers("/etc/odbcinst.ini");
    std::stringstream text;
    text << drivers.rdbuf();
    if (text.str().find("[SQLite3]") == std::string::npos) GTEST_SKIP() << "no SQLite3 ODBC driver";
    args.insert(args.end(), {"--db", std::string("DRIVER=SQLite3;Database=") + VMQ_TEST_SAMPLE_DB});
  } else {
    auto dsn = apps_test::server_dsn(engine == "postgresql" ? "VMQ_TEST_PG_DSN" : "VMQ_TEST_FB_DSN");
    if (dsn.empty()) GTEST_SKIP() << "no " << engine << " test server";
    server = dsn;
    args.insert(args.end(), {"--host", dsn["host"], "--port", dsn["port"], "--db", dsn["dbname"], "--user", dsn["user"],
                             "--password-env", "VMQ_TEST_PASSWORD"});
    extras.environment.push_back("VMQ_TEST_PASSWORD=" + dsn["password"]);
  }
  write_stalling_definition(scratch.path(), engine);
  const auto out = scratch.path() / "out";
  std::filesystem::create_directory(out);
  args.insert(args.end(), {"--out", (out / "mapa.csv").string()});
  std::chrono::steady_clock::time_point signalled;
  bool staged = false;
  bool running = false;
  extras.meanwhile = [&](int pid) {
    // Signalled once the report is writing (its staging file is there) and,
    // on a server, the statement itself runs: the cancel then goes through
    // the engine, not through the run's own checks.
    for (int i = 0; i < 1200 && !has_staging_file(out) && !has_ended(pid); ++i) std::this_thread::sleep_for(50ms);
    staged = has_staging_file(out);
    if (staged && !server.empty()) {
      for (int i = 0; i < 600 && !has_ended(pid) && !(running = server_runs_stalled_query(engine, server)); ++i)
        std::this_thread::sleep_for(50ms);
    }
    signalled = std::chrono::steady_clock::now();
    ::kill(pid, SIGTERM);
  };
  const auto run = run_host_with(args, extras);
  ASSERT_TRUE(staged) << "fixture: the run ended or stalled before it began writing: " << run.err;
  if (!server.empty()) {
    EXPECT_TRUE(running) << "fixture: the server never showed the statement running";
  }
  // A guard against a hang, not a timing: the goal is well under 2 s.
  EXPECT_LT(std::chrono::steady_clock::now() - signalled, 10s);
  EXPECT_EQ(run.status, 130) << run.err;
  EXPECT_TRUE(std::filesystem::is_empty(out));
}

std::string engine_name(const ::testing::TestParamInfo<const char*>& param) { return param.param; }

INSTANTIATE_TEST_SUITE_P(Engines, StalledQuery, ::testing::Values("sqlite", "odbc", "postgresql", "firebird"),
                         engine_name);

// A port that takes connections and never says a word, as a stopped
// server does.
class SilentServer {
 public:
  SilentServer() : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(socket_, 8) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      throw std::runtime_error("no loopback socket");
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { ::close(socket_); }
  SilentServer(const SilentServer&) = delete;
  SilentServer& operator=(const SilentServer&) = delete;
  int port() const { return port_; }

 private:
  int socket_;
  int port_{0};
};

TEST(ConnectTimeout, AServerThatNeverAnswersIsGivenUpWithAClearMessage) {
  SilentServer server;
  ScratchDir scratch;
  const auto start = std::chrono::steady_clock::now();
  const auto run = run_host({"report", "--engine", "postgresql", "--host", "127.0.0.1", "--port",
                             std::to_string(server.port()), "--db", "vmq", "--user", "vmq", "--connect-timeout", "2",
                             "--out", (scratch.path() / "mapa.csv").string()});
  EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot connect"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("timeout"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(scratch.path() / "mapa.csv"));
}

}  // namespace
}  // namespace apps_test
