// What the program loads for what it does: a lookup or a flat output must
// not pay for the painting libraries (Qt Gui and the twenty-odd under it),
// which are opened the first time a paged output is asked for. The dynamic
// loader's own log (LD_DEBUG=files) names every object it maps.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_host.h"

namespace {

namespace fs = std::filesystem;
using apps_test::read_file;
using apps_test::run_host;
using apps_test::run_host_with;
using apps_test::RunExtras;
using apps_test::ScratchDir;

constexpr const char* kPeriod = "open\ntype depIni 01/12/2026\ntype depFin 31/12/2026\n";
const std::vector<std::string> kDrive{"drive"};

std::vector<std::string> batch(const char* output, const char* target) {
  return {"report", "--from", "01/12/2026", "--to", "31/12/2026", output, target};
}

struct LoadCase {
  const char* name;
  std::vector<std::string> args;
  std::string script;
  bool paints;
  const char* saved;  // the file the script saves, or nullptr
  // Byte for byte what the batch run writes (an XLSX records the second it
  // was made in, so it is only checked to be there).
  bool same_as_batch;
};

class LoadOnDemand : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadOnDemand, PaintingLibrariesComeOnlyWithAPagedOutput) {
  const ScratchDir dir;
  RunExtras extras;
  // The loader writes its log to this name with the process number added.
  extras.environment = {"LD_DEBUG=files", "LD_DEBUG_OUTPUT=" + (dir.path() / "loader").string()};
  extras.stdin_text = GetParam().script;
  const auto run = run_host_with(GetParam().args, extras, dir.path());
  ASSERT_EQ(run.status, 0) << run.err;

  std::string log;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    if (entry.path().filename().string().starts_with("loader")) log += read_file(entry.path());
  ASSERT_NE(log.find("libhost_report_engine.so"), std::string::npos) << "no loader log";
  for (const char* painting : {"libQt6Gui.so", "libhost_report_pages.so", "libfontconfig.so"}) {
    EXPECT_EQ(log.find(painting) != std::string::npos, GetParam().paints) << painting;
  }

  // The driver's flat output is the batch run's file, whose bytes the
  // golden files hold (variants_test.cpp).
  if (const char* saved = GetParam().saved; saved != nullptr && GetParam().same_as_batch) {
    const auto batch_file = dir.path() / (std::string("batch-") + saved);
    const auto reference =
        run_host({"report", "--from", "01/12/2026", "--to", "31/12/2026", "--out", batch_file.string()});
    ASSERT_EQ(reference.status, 0) << reference.err;
    EXPECT_EQ(read_file(dir.path() / saved), read_file(batch_file)) << saved;
  } else if (saved != nullptr) {
    EXPECT_GT(fs::file_size(dir.path() / saved), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, LoadOnDemand,
    testing::Values(
        LoadCase{"ServiceSearch", kDrive, "open\nclick rbtListaServico\nchoose none\nclick btpServico\nstate\n", false,
                 nullptr, false},
        LoadCase{"FilterRefused", kDrive, "open\ntype depIni 01/12/2026\nclick sbtPreview\nstate\n", false, nullptr,
                 false},
        LoadCase{"SaveAsCsv", kDrive, std::string(kPeriod) + "file mapa.csv\nclick sbtSalvarComo\n", false, "mapa.csv",
                 true},
        LoadCase{"SaveAsXlsx", kDrive, std::string(kPeriod) + "file mapa.xlsx\nclick sbtSalvarComo\n", false,
                 "mapa.xlsx", false},
        LoadCase{"SaveAsHtml", kDrive, std::string(kPeriod) + "file mapa.html\nclick sbtSalvarComo\n", false,
                 "mapa.html", true},
        LoadCase{"SaveAsPdf", kDrive, std::string(kPeriod) + "file mapa.pdf\nclick sbtSalvarComo\n", true, "mapa.pdf",
                 false},
        LoadCase{"Preview", kDrive, std::string(kPeriod) + "click sbtPreview\nstate\n", true, nullptr, false},
        LoadCase{"BatchCsv", batch("--out", "mapa.csv"), "", false, "mapa.csv", true},
        LoadCase{"BatchPdf", batch("--out", "mapa.pdf"), "", true, "mapa.pdf", false},
        LoadCase{"BatchPreview", batch("--preview", "pages"), "", true, nullptr, false}),
    [](const testing::TestParamInfo<LoadCase>& run) { return run.param.name; });

}  // namespace
