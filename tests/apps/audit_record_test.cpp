// Every output and every refused branch right leaves one record in the
// audit file, read back here as the site would read it; an output whose
// record can not be written is not made.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/fw/operator_identity.h"
#include "run_host.h"
#include "system_log_stub.h"

namespace {

namespace fs = std::filesystem;
using apps_test::Json;
using apps_test::ScratchDir;

// Runs the host with a configuration that sends its audit records into a scratch folder, then
// checks the records, or the lack of any output when none can be written. A test builds an
// Audited, makes its runs and reads the file afterwards, so the records stand in the order of the
// runs. The constructor makes the records' folder, which the failure cases then replace. The order
// of the members matters: both paths are built from dir, which has to come first.
struct Audited {
  ScratchDir dir;
  fs::path records = dir.path() / "audit" / "vmq35000.jsonl";
  fs::path config = dir.path() / "vmq35000.ini";

  Audited() {
    fs::create_directory(dir.path() / "audit");
    std::ofstream(config) << "[audit]\nfile = " << records.string() << "\n";
  }

  apps_test::HostRun run(std::vector<std::string> args, const std::string& script = {}) const {
    // The option goes in right after the command, so args must hold at least that: {"report",
    // "--out", x} becomes {"report", "--config", ini, "--out", x}. The list is a copy, and the
    // caller's stays as it was.
    args.insert(args.begin() + 1, {"--config", config.string()});
    return apps_test::run_host(args, script);
  }

  // One JSON object to a line. A file that does not exist gives an empty list, as the first
  // getline already fails.
  std::vector<Json> read() const {
    std::vector<Json> lines;
    std::ifstream in(records);
    for (std::string line; std::getline(in, line);) lines.push_back(apps_test::parse_json(line));
    return lines;
  }
};

const std::vector<std::string> kFilters{"--from",      "01/12/2026",  "--to",  "31/12/2026", "--services",
                                        "UTI01,CLM01", "--time-from", "22:00", "--time-to",  "06:00"};

// Puts the command first, where run expects it, then the shared filters, then what the test adds.
std::vector<std::string> report(std::vector<std::string> tail) {
  std::vector<std::string> args{"report"};
  args.insert(args.end(), kFilters.begin(), kFilters.end());
  args.insert(args.end(), tail.begin(), tail.end());
  return args;
}

TEST(AuditRecord, EachOutputIsOneRecordOfWhoWhatAndWhere) {
  Audited audited;
  const auto csv = audited.dir.path() / "mapa.csv";
  const auto pdf = audited.dir.path() / "impresso.pdf";
  const auto pages = audited.dir.path() / "paginas";
  struct Output {
    std::vector<std::string> args;
    const char* action;
    const char* format;
    std::string destination;
  };
  // The second case gives two print options and still has to count as one output; a record for
  // each would break the size check below.
  const Output outputs[] = {
      {report({"--out", csv.string()}), "save", "csv", csv.string()},
      {report({"--print-pdf", pdf.string(), "--print"}), "print", "pdf", pdf.string()},
      {report({"--preview", pages.string()}), "preview", "png", pages.string()},
  };
  for (const auto& output : outputs) {
    const auto run = audited.run(output.args);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const auto records = audited.read();
  // Fatal, because the loop uses a record's position to find its output.
  ASSERT_EQ(records.size(), std::size(outputs));
  for (std::size_t i = 0; i < records.size(); ++i) {
    const auto& record = records[i];
    SCOPED_TRACE(outputs[i].action);
    EXPECT_EQ(record["action"].str(), outputs[i].action);
    EXPECT_EQ(record["result"].str(), "done");
    EXPECT_EQ(record["format"].str(), outputs[i].format);
    EXPECT_EQ(record["destination"].str(), outputs[i].destination);
    // The sample file has no logins: whoever opens it works as ADMIN.
    EXPECT_EQ(record["operator"].str(), "ADMIN");
    // Asked of the host's own routine, so the test holds under whatever account it runs.
    EXPECT_EQ(record["login"].str(), host::SystemAccount());
    EXPECT_FALSE(record["host"].str().empty());
    EXPECT_EQ(record["branch"].str(), "0001");
    EXPECT_EQ(record["period"].str(), "01/12/2026-31/12/2026");
    EXPECT_EQ(record["window"].str(), "22:00-06:00");
    EXPECT_EQ(record["services"].str(), "CLM01,UTI01");  // as the screen lists them
    EXPECT_EQ(record["diets"].str(), "Todos");
    EXPECT_NE(record["variant"].str().find("VMQ350.json"), std::string::npos) << record["variant"].str();
    EXPECT_GT(record["rows"].number(), 0);
    EXPECT_EQ(record["time"].str().size(), 24u) << record["time"].str();  // yyyy-mm-ddThh:mm:ss.mmmZ
  }
  // Both runs had the same filters, so the CSV and the print must count the same rows.
  EXPECT_EQ(records[0]["rows"].number(), records[1]["rows"].number());
}

TEST(AuditRecord, AFailedOutputAndARefusedBranchAreOnRecordToo) {
  Audited audited;
  const auto nowhere = audited.dir.path() / "sem-pasta" / "mapa.csv";
  const auto failed = audited.run(report({"--out", nowhere.string()}));
  EXPECT_EQ(failed.status, 1);
  const auto refused =
      audited.run(report({"--operator", "RESTRITO", "--out", (audited.dir.path() / "r.csv").string()}));
  EXPECT_EQ(refused.status, 1);
  EXPECT_FALSE(fs::exists(audited.dir.path() / "r.csv"));

  const auto records = audited.read();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0]["action"].str(), "save");
  EXPECT_EQ(records[0]["result"].str(), "failed");
  EXPECT_EQ(records[0]["destination"].str(), nowhere.string());
  EXPECT_NE(records[0]["message"].str().find(nowhere.string()), std::string::npos) << records[0]["message"].str();
  EXPECT_EQ(records[1]["action"].str(), "branch");
  EXPECT_EQ(records[1]["result"].str(), "refused");
  EXPECT_EQ(records[1]["operator"].str(), "RESTRITO");
  EXPECT_EQ(records[1]["branch"].str(), "0001");
  EXPECT_EQ(records[1]["message"].str(), "O operador 'RESTRITO' não tem acesso à filial '0001'.");
  EXPECT_TRUE(records[1]["rows"].is_null());
}

TEST(AuditRecord, TheDesignersSaveIsOnRecordWithTheFileItWrote) {
  Audited audited;
  const auto reports = audited.dir.path() / "reports";
  fs::create_directory(reports);
  fs::copy_file(fs::path(VMQ_TEST_REPORTS_DIR) / "VMQ350.json", reports / "VMQ350.json");
  const auto run = audited.run({"drive", "--reports", reports.string()},
                               "open\ntype depIni 01/12/2026\ntype depFin 31/12/2026\n"
                               "input \"Cópia da cozinha\"\nclick sbtReportEdit\n");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(fs::exists(reports / "VMQ350.u1.json"));
  const auto records = audited.read();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["action"].str(), "design");
  EXPECT_EQ(records[0]["result"].str(), "done");
  EXPECT_EQ(records[0]["format"].str(), "definition");
  EXPECT_EQ(records[0]["destination"].str(), (reports / "VMQ350.u1.json").string());
  EXPECT_EQ(records[0]["variant"].str(), "Cópia da cozinha (VMQ350.u1.json)");
}

// The record comes first: a file that can not take it stops the output,
// which leaves nothing behind and says why.
TEST(AuditRecord, AnOutputWhoseRecordCanNotBeWrittenWritesNothing) {
  struct Case {
    const char* what;
    std::string script;  // shell set-up of the records' file, in its folder
  };
  const Case cases[] = {
      {"the file can not be opened", "rm -rf audit && mkdir -m 0500 audit"},
      {"the file is a link (to a full disk)", "rm -rf audit && mkdir audit && ln -s /dev/full audit/vmq35000.jsonl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Audited audited;
    ASSERT_EQ(std::system(("cd '" + audited.dir.path().string() + "' && " + c.script).c_str()), 0);
    if (c.script.find("0500") != std::string::npos && ::geteuid() == 0) continue;  // root writes anyway
    const auto csv = audited.dir.path() / "mapa.csv";
    const auto run = audited.run(report({"--out", csv.string()}));
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.err.find("O registro de auditoria não pôde ser gravado"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(csv));
    std::error_code ignored;
    fs::permissions(audited.dir.path() / "audit", fs::perms::owner_all, ignored);
  }
}

// The system's log is the record to trust: each output's record reaches it
// with who ran it; a machine where no log listens refuses the output
// before anything is written, as a file that can not be written does.
TEST(AuditRecord, EachOutputReachesTheSystemLogOrIsNotMade) {
  const auto csv_of = [](const apps_test::ScratchDir& dir) { return dir.path() / "mapa.csv"; };
  {
    apps_test::ScratchDir root;
    test_system_log::SystemLogStub journal(root.path() / "run" / "systemd" / "journal" / "socket");
    apps_test::RunExtras extras;
    extras.environment = {"VMQ35000_TEST_ROOT=" + root.path().string()};
    const auto run = apps_test::run_host_with(report({"--out", csv_of(root).string()}), extras);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto datagram = journal.wait_for(1).at(0);
    for (const std::string& field :
         std::vector<std::string>{"VMQ_ACTION=save\n", "VMQ_OPERATOR=ADMIN\n", "VMQ_RESULT=done\n",
                                  "VMQ_LOGIN=" + host::SystemAccount() + "\n",
                                  "VMQ_USER=", "VMQ_DESTINATION=" + csv_of(root).string() + "\n"})
      EXPECT_NE(datagram.find(field), std::string::npos) << field << " in " << datagram;
  }
  {
    apps_test::ScratchDir root;
    apps_test::RunExtras extras;
    extras.environment = {"VMQ35000_TEST_ROOT=" + root.path().string()};
    const auto run = apps_test::run_host_with(report({"--out", csv_of(root).string()}), extras);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.err.find("nem pelo syslog"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(csv_of(root)));
  }
}

// A save (or a print to a PDF file) over a file that is there: the record
// is written before the new file takes the name, so a record that can not
// be written (the records' file reaching the size limit, as a full disk
// would) leaves the old file as it was, and no stray temporary file beside
// it.
TEST(AuditRecord, AnOutputWhoseRecordFailsKeepsTheFileThatWasThere) {
  struct Case {
    const char* what;
    std::vector<std::string> output;  // the options, the file being "@"
  };
  const Case cases[] = {
      {"save as", {"--out", "@"}},
      {"print to a PDF file", {"--print-pdf", "@", "--print"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Audited audited;
    const auto target = audited.dir.path() / "saida" / "mapa.pdf";
    fs::create_directory(target.parent_path());
    std::ofstream(target) << "antigo\n";
    // Whole records up to the limit: the output's file fits below it, the
    // next record does not.
    constexpr std::size_t kLimit = 1024 * 512;
    {
      std::ofstream records(audited.records, std::ios::binary);
      const std::string line = "{\"action\":\"save\"}\n";
      records << std::string(kLimit % line.size(), ' ');
      for (std::size_t i = 0; i < kLimit / line.size(); ++i) records << line;
    }
    ASSERT_EQ(fs::file_size(audited.records), kLimit);
    std::vector<std::string> options = c.output;
    for (auto& option : options)
      if (option == "@") option = target.string();

    // Inherited by the run: the limit, and SIGXFSZ ignored so the write
    // fails instead of ending the process.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto old_handler = ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limited{kLimit, saved.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    const auto run = audited.run(report(options));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_NE(run.err.find("O registro de auditoria não pôde ser gravado"), std::string::npos) << run.err;
    EXPECT_EQ(apps_test::read_file(target), "antigo\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(target.parent_path())) names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"mapa.pdf"});
    EXPECT_EQ(fs::file_size(audited.records), kLimit);
  }
}

}  // namespace
