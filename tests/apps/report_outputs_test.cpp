// Headless print and the headless designer, run through the driver as a
// script runs them. The designer writes variants into the reports
// directory, so these runs always get a scratch copy of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_host.h"

namespace {

namespace fs = std::filesystem;
using apps_test::drive;
using apps_test::Json;
using apps_test::ScratchDir;

constexpr const char* kPrintScript =
    "open\n"
    "type depIni 01/12/2026\n"
    "type depFin 31/12/2026\n"
    "click sbtPrint\n"
    "state\n";

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

fs::path copy_reports(const fs::path& into) {
  const auto dir = into / "reports";
  fs::create_directory(dir);
  fs::copy_file(fs::path(VMQ_TEST_REPORTS_DIR) / "VMQ350.json", dir / "VMQ350.json");
  return dir;
}

void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class HeadlessPrint : public testing::TestWithParam<const char*> {};

// Print is not save as: whatever the configured name ends with, the printed
// pages are a PDF.
TEST_P(HeadlessPrint, WritesAPdfWhateverTheName) {
  ScratchDir scratch;
  const auto out_dir = scratch.path() / "out";
  fs::create_directory(out_dir);
  const auto target = out_dir / GetParam();
  const auto run = drive(kPrintScript, {"--print-pdf", target.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto states = run.states();
  ASSERT_EQ(states.size(), 1u);
  EXPECT_TRUE(states[0]["messages"].array().empty()) << run.out;
  const std::string bytes = apps_test::read_file(target);
  ASSERT_GE(bytes.size(), 5u);
  EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
  EXPECT_NE(bytes.rfind("%%EOF"), std::string::npos);
  EXPECT_EQ(names_in(out_dir), std::vector<std::string>{GetParam()});  // no temporary file left
}

INSTANTIATE_TEST_SUITE_P(Names, HeadlessPrint, testing::Values("mapa.xlsx", "printout", "mapa.pdf"),
                         [](const testing::TestParamInfo<const char*>& param) {
                           std::string name = param.param;
                           std::replace(name.begin(), name.end(), '.', '_');
                           return name;
                         });

TEST(HeadlessPrintFailure, LeavesTheExistingFileAndNoTemporaryOne) {
  ScratchDir scratch;
  const auto reports = copy_reports(scratch.path());
  // A definition whose query the database refuses: the run fails midway.
  std::string definition = apps_test::read_file(reports / "VMQ350.json");
  for (std::size_t at = definition.find("FROM PRESCDIETA"); at != std::string::npos;
       at = definition.find("FROM PRESCDIETA", at))
    definition.replace(at, 15, "FROM NAO_EXISTE");
  write_file(reports / "VMQ350.json", definition);
  const auto out_dir = scratch.path() / "out";
  fs::create_directory(out_dir);
  const auto target = out_dir / "printout.pdf";
  write_file(target, "the previous printout");

  const auto run = drive(kPrintScript, {"--reports", reports.string(), "--print-pdf", target.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto states = run.states();
  ASSERT_EQ(states.size(), 1u);
  ASSERT_EQ(states[0]["messages"].array().size(), 1u) << run.out;
  EXPECT_NE(states[0]["messages"][0].str().find("NAO_EXISTE"), std::string::npos) << states[0]["messages"][0].str();
  EXPECT_EQ(apps_test::read_file(target), "the previous printout");
  EXPECT_EQ(names_in(out_dir), std::vector<std::string>{"printout.pdf"});
}

// A named printer is reached through the printer part the program loads
// only then; one the system does not know (or, where no print service
// runs, the service) is refused in the screen's words, and the PDF
// stand-in is not written instead.
TEST(HeadlessPrintFailure, AnUnknownPrinterIsNamedAndNothingIsWritten) {
  ScratchDir scratch;
  const auto target = scratch.path() / "printout.pdf";
  const auto run = drive(kPrintScript, {"--printer", "Sala inexistente", "--print-pdf", target.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto states = run.states();
  ASSERT_EQ(states.size(), 1u);
  ASSERT_EQ(states[0]["messages"].array().size(), 1u) << run.out;
  const auto message = states[0]["messages"][0].str();
  EXPECT_TRUE(message.find("A impressora 'Sala inexistente' não foi encontrada.") != std::string::npos ||
              message.find("O serviço de impressão (CUPS) não está respondendo") != std::string::npos)
      << message;
  EXPECT_FALSE(fs::exists(target));
}

TEST(HeadlessDesigner, InputTitleThenEditCreatesASelectedVariant) {
  ScratchDir scratch;
  const auto reports = copy_reports(scratch.path());
  const auto run = drive(
      "open\n"
      "type depIni 01/12/2026\n"
      "type depFin 31/12/2026\n"
      "input \"Mapa noturno\"\n"
      "click sbtReportEdit\n"
      "state\n"
      "click sbtReportEdit\n"  // no title queued: the prompt is cancelled
      "state\n",
      {"--reports", reports.string()});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto states = run.states();
  ASSERT_EQ(states.size(), 2u);

  const Json& made = states[0];
  EXPECT_TRUE(made["messages"].array().empty()) << run.out;
  const Json& combo = made["screen"]["controls"]["cbbReportNames"];
  EXPECT_EQ(combo["text"].str(), "Mapa noturno");
  // The designer prepared its data first: the screen's parameters are there.
  const Json& params = made["report"]["queries"][0]["params"];
  EXPECT_EQ(params["P_DTINI"]["value"].str(), "01/12/2026");
  EXPECT_EQ(params["P_CDFILIAL"]["value"].str(), "0001");

  EXPECT_EQ(names_in(reports), (std::vector<std::string>{"VMQ350.json", "VMQ350.u1.json"}));
  const std::string variant = apps_test::read_file(reports / "VMQ350.u1.json");
  EXPECT_NE(variant.find("\"title\": \"Mapa noturno\""), std::string::npos);
  EXPECT_NE(variant.find("\"code\": \"VMQ350\""), std::string::npos);

  // Cancelled: nothing new, the variant stays selected.
  EXPECT_TRUE(states[1]["messages"].array().empty());
  EXPECT_EQ(states[1]["screen"]["controls"]["cbbReportNames"]["text"].str(), "Mapa noturno");
  EXPECT_EQ(names_in(reports), (std::vector<std::string>{"VMQ350.json", "VMQ350.u1.json"}));
}

}  // namespace
