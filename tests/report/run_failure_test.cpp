#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>

#include "report_fixture.h"

namespace report_test {
namespace {

using host::report::ReportError;
using host::report::save_report;

struct ScreenAbort {};  // what a failed check of the screen throws: no std::exception

// The runs differ just in the file name, so a failure is tried against every output format listed
// here.
const char* const kOutputs[] = {"mapa.csv", "mapa.xlsx", "mapa.html", "mapa.pdf"};

class FailedRuns : public ReportTest {
 protected:
  // An earlier output under the same name must survive a failed run.
  std::filesystem::path existing(const char* name) {
    const auto file = dir_ / name;
    write_file(file, "previous");
    return file;
  }
  // Compares the whole directory listing, so a leftover under any name shows up. `database` names
  // the file of the last use_database call: the default adds nothing to the list, while
  // "fixture-9000.db" is expected beside the "fixture-0.db" that SetUp made.
  void expect_untouched(const std::filesystem::path& file, const std::string& database = "fixture-0.db") {
    EXPECT_EQ(read_file(file), "previous");
    std::vector<std::string> expected{file.filename().string(), "fixture-0.db"};
    if (database != expected.back()) expected.push_back(database);
    // TempDir::names() returns sorted names, so the expected list needs the same order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(dir_.names(), expected) << "temporary file left behind";
  }
};

TEST_F(FailedRuns, BeforeQueryThrowingPassesThroughAndWritesNothing) {
  for (const char* name : kOutputs) {
    SCOPED_TRACE(name);
    const auto file = existing(name);
    auto run = context();
    // Replaces the fixture's callback, so no parameter gets filled. The thrown type must arrive
    // unchanged, not wrapped in a ReportError.
    run.before_query = [](const host::report::QueryDefinition&, host::db::TParams&) { throw ScreenAbort{}; };
    EXPECT_THROW(save_report(definition_, run, file), ScreenAbort);
    expect_untouched(file);
    // The next format's listing check expects a single output file, so this one has to go first.
    std::filesystem::remove(file);
  }
}

TEST_F(FailedRuns, CancelInAnyPassWritesNothing) {
  // Reading the rows calls `progress` once here; a PDF then calls
  // `page_progress` before its page.
  for (const char* name : kOutputs) {
    for (int cancel_at_call : {1, 2}) {
      SCOPED_TRACE(std::string(name) + " cancelled at progress call " + std::to_string(cancel_at_call));
      const auto file = existing(name);
      auto run = context();
      // Both callbacks share this counter. With cancel_at_call 2 the first call returns 1 < 2 and
      // lets the run go on, and the second returns 2 < 2 and cancels. A CSV never makes that
      // second call and completes; a PDF makes it from `page_progress`.
      int calls = 0;
      run.progress = [&](std::int64_t) { return ++calls < cancel_at_call; };
      run.page_progress = [&](int, int) { return ++calls < cancel_at_call; };
      const bool two_passes = std::string(name).ends_with(".pdf");
      if (cancel_at_call == 1 || two_passes) {
        EXPECT_THROW(save_report(definition_, run, file), host::report::RunCancelled);
        expect_untouched(file);
      } else {
        // This run replaces the planted file, so it isn't checked for being untouched.
        EXPECT_NO_THROW(save_report(definition_, run, file));
      }
      std::filesystem::remove(file);
    }
  }
}

TEST_F(FailedRuns, CancelWhileEarlierRowsAreStillBeingWrittenWritesNothing) {
  // Enough rows that batches wait for the output's thread when the run's
  // thread hears the cancel (progress comes every 1024 rows).
  use_database(9000);
  for (const char* name : {"mapa.csv", "mapa.xlsx"}) {
    SCOPED_TRACE(name);
    const auto file = existing(name);
    auto run = context();
    // A step that works long inside the engine (the sort before the first
    // row, on a busy machine) also calls `progress`, with the count it had:
    // those calls say the run is alive, not that rows moved on.
    std::vector<std::int64_t> heard;
    run.progress = [&](std::int64_t rows) {
      if (rows == (heard.empty() ? 0 : heard.back())) return true;
      heard.push_back(rows);
      return heard.size() < 6;
    };
    EXPECT_THROW(save_report(definition_, run, file), host::report::RunCancelled);
    EXPECT_EQ(heard, (std::vector<std::int64_t>{1024, 2048, 3072, 4096, 5120, 6144}));
    expect_untouched(file, "fixture-9000.db");
    std::filesystem::remove(file);
  }
}

TEST_F(FailedRuns, QueryErrorNamesTheQueryAndWritesNothing) {
  // The marker is a declared parameter, so the missing table is the one thing wrong with this
  // statement.
  definition_.queries[0].sql = "SELECT * FROM TABELA_QUE_NAO_EXISTE WHERE X = :P_CDFILIAL";
  for (const char* name : kOutputs) {
    SCOPED_TRACE(name);
    const auto file = existing(name);
    auto run = context();
    try {
      save_report(definition_, run, file);
      ADD_FAILURE() << "no error";
    } catch (const ReportError& error) {
      // The message has to say both which query failed and which table is missing.
      EXPECT_NE(std::string(error.what()).find("qryMapa"), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find("TABELA_QUE_NAO_EXISTE"), std::string::npos) << error.what();
    }
    expect_untouched(file);
    std::filesystem::remove(file);
  }
}

TEST_F(FailedRuns, DefinitionNotMatchingTheQueryIsNamed) {
  struct Case {
    const char* what;
    void (*edit)(host::report::ReportDefinition&);
    const char* message_part;
  };
  // Each edit gets a newly loaded definition, so the cases don't add up. Removing the last
  // parameter leaves its marker in the SQL with no declaration to match.
  const Case cases[] = {
      {"column field missing from the result", [](auto& d) { d.columns[1].field = "DSDIETA"; }, "DSDIETA"},
      {"group key missing from the result", [](auto& d) { d.groups[0].key = {"CDSERV"}; }, "CDSERV"},
      {"marker not declared", [](auto& d) { d.queries[0].params.pop_back(); }, ":P_DTINIMAIOR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto definition = sample_definition();
    c.edit(definition);
    auto run = context();
    try {
      save_report(definition, run, dir_ / "mapa.csv");
      ADD_FAILURE() << "no error";
    } catch (const ReportError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos) << error.what();
    }
    // No earlier output is planted here, so the check is that the failed run creates none.
    EXPECT_FALSE(std::filesystem::exists(dir_ / "mapa.csv"));
  }
}

TEST_F(FailedRuns, UnwritableTargetIsAClearError) {
  // The first target's directory doesn't exist; the second's parent is a regular file, the
  // database itself. The message must quote the full target path in both cases.
  std::vector<std::filesystem::path> targets{dir_ / "missing" / "mapa.csv", dir_ / "fixture-0.db" / "mapa.pdf"};
  for (const auto& target : targets) {
    auto run = context();
    try {
      save_report(definition_, run, target);
      ADD_FAILURE() << target << " written";
    } catch (const ReportError& error) {
      EXPECT_NE(std::string(error.what()).find("Não foi possível gravar o arquivo '" + target.string() + "'"),
                std::string::npos)
          << error.what();
    }
  }
}

// Root passes every permission check through CAP_DAC_OVERRIDE. Without it
// (in this thread, until the scope ends) root meets a directory's mode as
// any owner does, as CI's root run must to show anything here.
class WithoutDacOverride {
 public:
  WithoutDacOverride() {
    if (::syscall(SYS_capget, &header_, saved_) != 0) return;
    __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
    lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE);
    lowered[0].effective &= ~(1u << CAP_DAC_READ_SEARCH);
    dropped_ = ::syscall(SYS_capset, &header_, lowered) == 0;
  }
  ~WithoutDacOverride() {
    if (dropped_) ::syscall(SYS_capset, &header_, saved_);
  }
  WithoutDacOverride(const WithoutDacOverride&) = delete;
  WithoutDacOverride& operator=(const WithoutDacOverride&) = delete;
  bool dropped() const { return dropped_; }

 private:
  __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct saved_[2]{};
  bool dropped_{false};
};

TEST_F(FailedRuns, ReadOnlyDirectoryKeepsTheExistingFile) {
  const WithoutDacOverride unprivileged;
  if (geteuid() == 0) {
    ASSERT_TRUE(unprivileged.dropped()) << "root could not set CAP_DAC_OVERRIDE aside";
  }
  const auto file = existing("mapa.csv");
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  auto run = context();
  EXPECT_THROW(save_report(definition_, run, file), ReportError);
  std::filesystem::permissions(dir_.path(), std::filesystem::perms::owner_all);
  expect_untouched(file);
}

}  // namespace
}  // namespace report_test
