// What the program loads for what it does: a lookup must not pay for the
// painting libraries (Qt Gui and the twenty-odd under it), which are opened
// the first time a paged output is asked for. The dynamic loader's own log
// (LD_DEBUG=files) names every object it maps.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run_host.h"

namespace {

namespace fs = std::filesystem;
using apps_test::read_file;
using apps_test::run_host_with;
using apps_test::RunExtras;
using apps_test::ScratchDir;

struct LoadCase {
  const char* name;
  const char* script;
  bool paints;
};

class LoadOnDemand : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadOnDemand, PaintingLibrariesComeOnlyWithAPagedOutput) {
  const ScratchDir dir;
  RunExtras extras;
  // The loader writes its log to this name with the process number added.
  extras.environment = {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + (dir.path() / "loader").string()};
  extras.stdin_text = GetParam().script;
  const auto run = run_host_with({"drive"}, extras, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;

  std::string log;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    if (entry.path().filename().string().starts_with("loader")) log += read_file(entry.path());
  ASSERT_NE(log.find("libhost_report_engine.so"), std::string::npos) << "no loader log";
  for (const char* painting : {"libQt6Gui.so", "libhost_report_pages.so", "libfontconfig.so"}) {
    EXPECT_EQ(log.find(painting) != std::string::npos, GetParam().paints) << painting;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, LoadOnDemand,
    testing::Values(LoadCase{"ServiceSearch", "open\nclick rbtListaServico\nchoose none\nclick btpServico\nstate\n", false},
                    LoadCase{"FilterRefused", "open\ntype depIni 01/12/2026\nclick sbtPreview\nstate\n", false},
                    LoadCase{"Preview",
                             "open\ntype depIni 01/12/2026\ntype depFin 31/12/2026\nclick sbtPreview\nstate\n", true}),
    [](const testing::TestParamInfo<LoadCase>& run) { return run.param.name; });

}  // namespace
