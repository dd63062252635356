// A hand-written definition that asks for another branch's rows, run by a
// login under the packaged PostgreSQL row-level security, writes none of
// them; the same definition through the unrestricted test login does.
// Runs when tools/test_servers.sh made both databases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "host/report/engine/report_definition.h"
#include "run_host.h"

namespace {

namespace fs = std::filesystem;
using apps_test::ScratchDir;

// Turns the empty map into nullopt, so a variable that is unset and one without any name=value
// word both count as a missing server.
std::optional<std::map<std::string, std::string>> dsn_of(const char* variable) {
  auto fields = apps_test::server_dsn(variable);
  if (fields.empty()) return std::nullopt;
  return fields;
}

// The bundled definition with its branch filter turned to branch 0003,
// whatever the screen's branch is.
void write_other_branch_definition(const fs::path& folder) {
  // With P_CDFILIAL bound to '0001', the first replacement reads I.CDFILIAL = '0003' AND '0001' IS
  // NOT NULL: the rows come from 0003, yet the parameter still occurs in the query. The second
  // replacement drops the parameter from its condition altogether.
  auto definition = host::report::load_definition(fs::path(VMQ_TEST_REPORTS_DIR) / "VMQ350.json");
  // Both the admission's branch and the service's (the list offers the
  // branch's own services only) are turned.
  const std::vector<std::pair<std::string, std::string>> filters{
      {"I.CDFILIAL = CAST(:P_CDFILIAL AS VARCHAR(4))",
       "(I.CDFILIAL = '0003' AND CAST(:P_CDFILIAL AS VARCHAR(4)) IS NOT NULL)"},
      {"S.CDFILIAL = CAST(:P_CDFILIAL AS VARCHAR(4))", "S.CDFILIAL = '0003'"}};
  for (auto& query : definition.queries) {
    if (!query.main) continue;
    // Only the PostgreSQL text is changed, and at() throws if a main query has none.
    auto& sql = query.engine_sql.at("postgresql");
    for (const auto& [filter, other_branch] : filters) {
      const auto at = sql.find(filter);
      // A filter that no longer matches the bundled text fails here, before anything is saved;
      // otherwise the definition would quietly keep to the screen's own branch. Only the first
      // occurrence of each filter is replaced.
      ASSERT_NE(at, std::string::npos) << filter;
      sql.replace(at, filter.size(), other_branch);
    }
  }
  host::report::save_definition(definition, folder / "VMQ350.json");
}

// Runs the report for branch 0001 over December 2026 and returns the CSV text. Both logins go
// through here with the same definitions folder, so the connection and the output file are the
// only things that differ.
std::string report_of(const std::map<std::string, std::string>& dsn, const fs::path& reports, const fs::path& out) {
  apps_test::RunExtras extras;
  extras.environment = {"VMQ_TEST_PASSWORD=" + dsn.at("password")};
  const auto run = apps_test::run_host_with({"report",
                                             "--engine",
                                             "postgresql",
                                             "--host",
                                             dsn.at("host"),
                                             "--port",
                                             dsn.at("port"),
                                             "--db",
                                             dsn.at("dbname"),
                                             "--user",
                                             dsn.at("user"),
                                             "--password-env",
                                             "VMQ_TEST_PASSWORD",
                                             "--reports",
                                             reports.string(),
                                             "--branch",
                                             "0001",
                                             "--from",
                                             "01/12/2026",
                                             "--to",
                                             "31/12/2026",
                                             "--out",
                                             out.string()},
                                            extras);
  // EXPECT is used because ASSERT needs a function returning void; the file is therefore read even
  // after a failed run.
  EXPECT_EQ(run.status, 0) << run.err;
  return apps_test::read_file(out);
}

TEST(RowSecurityReport, AHandWrittenDefinitionGetsNoRowOfABranchTheLoginMayNotUse) {
  const auto restricted = dsn_of("VMQ_TEST_PG_RLS_DSN");
  const auto full = dsn_of("VMQ_TEST_PG_DSN");
  if (!restricted || !full) GTEST_SKIP() << "VMQ_TEST_PG_RLS_DSN and VMQ_TEST_PG_DSN are not both set";
  ScratchDir dir;
  write_other_branch_definition(dir.path());
  // Service codes that stand for branch 0003 in the output; finding one of them anywhere in the
  // CSV is enough.
  const std::vector<std::string> branch3_services{"MATS1", "UTIS1", "CLMS1"};
  const auto holds_branch3 = [&](const std::string& csv) {
    for (const auto& code : branch3_services)
      if (csv.find(code) != std::string::npos) return true;
    return false;
  };
  // The unrestricted run comes first as the control: the codes' absence from the limited report
  // means something only if the same definition can produce them.
  const auto unrestricted = report_of(*full, dir.path(), dir.path() / "full.csv");
  ASSERT_TRUE(holds_branch3(unrestricted)) << "the definition asks for no row of branch 0003: the case shows nothing";
  const auto limited = report_of(*restricted, dir.path(), dir.path() / "limited.csv");
  EXPECT_FALSE(holds_branch3(limited)) << limited;
  // The limited file must also be strictly smaller, which catches a run that returns as much text
  // without the three codes.
  EXPECT_LT(limited.size(), unrestricted.size());
}

}  // namespace
