// The designer through the driver with the program's own report folders:
// the bundled definitions (the source tree's, from the build tree) stay as
// they are, a site-wide folder adds variants, and a new variant lands in
// the user's data folder under a number no folder uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "run_host.h"

namespace {

namespace fs = std::filesystem;
using apps_test::Json;
using apps_test::ScratchDir;

// The title is supplied before the click on sbtReportEdit that uses it. One "state" command means
// one entry in states().
constexpr const char* kNewVariantScript =
    "open\n"
    "type depIni 01/12/2026\n"
    "type depFin 31/12/2026\n"
    "input \"Mapa noturno\"\n"
    "click sbtReportEdit\n"
    "state\n";

// Sorted, because a directory is listed in no particular order and the tests compare whole lists.
// With the error code overload a folder that does not exist gives an empty list instead of an
// exception.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(dir, ignored)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A site-wide variant: the bundled definition under another title.
void add_site_variant(const fs::path& site, const std::string& name) {
  // The title must stand in the bundled file exactly as written here: if find returned npos,
  // replace would throw std::out_of_range.
  std::string text = apps_test::read_file(fs::path(VMQ_TEST_REPORTS_DIR) / "VMQ350.json");
  const std::string title = "\"title\": \"Mapa de Enteral/Parenteral\"";
  text.replace(text.find(title), title.size(), "\"title\": \"Mapa do hospital\"");
  fs::create_directories(site / "vmq35000" / "reports");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // program starts.
  std::ofstream(site / "vmq35000" / "reports" / name, std::ios::binary) << text;
}

// Members are initialised in the order they are declared, and each path is built from the ones
// above it. Moving scratch or data_home down would use them before they exist.
struct Folders {
  ScratchDir scratch;
  fs::path site = scratch.path() / "site";
  fs::path data_home = scratch.path() / "data";
  fs::path user_reports = data_home / "vmq35000" / "reports";
  // The XDG variables point the run at the scratch folders for site-wide and user data, keeping
  // the machine's own folders out of the test.
  std::vector<std::string> environment{"XDG_DATA_DIRS=" + site.string(), "XDG_DATA_HOME=" + data_home.string()};
};

TEST(VariantFolders, NewVariantGoesToTheUsersFolderAboveEveryNumber) {
  Folders folders;
  add_site_variant(folders.site, "VMQ350.7.json");
  // Taken before the run, to show afterwards that the bundled folder gained and lost no file.
  const auto bundled = names_in(VMQ_TEST_REPORTS_DIR);
  const auto run = apps_test::run_host_with_folders({"drive"}, folders.environment, kNewVariantScript);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto states = run.states();
  ASSERT_EQ(states.size(), 1u) << run.out;
  EXPECT_TRUE(states[0]["messages"].array().empty()) << run.out;
  EXPECT_EQ(states[0]["screen"]["controls"]["cbbReportNames"]["text"].str(), "Mapa noturno");

  // The site folder's 7 is the highest number, so the new file gets 8, although lower numbers may
  // be free. It is also the only file written there.
  EXPECT_EQ(names_in(folders.user_reports), std::vector<std::string>{"VMQ350.8.json"});
  EXPECT_NE(apps_test::read_file(folders.user_reports / "VMQ350.8.json").find("\"title\": \"Mapa noturno\""),
            std::string::npos);
  EXPECT_EQ(names_in(VMQ_TEST_REPORTS_DIR), bundled);
  EXPECT_EQ(names_in(folders.site / "vmq35000" / "reports"), std::vector<std::string>{"VMQ350.7.json"});
}

// The number in the file name is the largest signed 64-bit value, 2^63 - 1, so there is no next
// one to give.
TEST(VariantFolders, NoNumberLeftIsShownAndWritesNothing) {
  Folders folders;
  add_site_variant(folders.site, "VMQ350.9223372036854775807.json");
  const auto run = apps_test::run_host_with_folders({"drive"}, folders.environment, kNewVariantScript);
  // The refusal is a message on the screen, so the driver still ends with status 0.
  ASSERT_EQ(run.status, 0) << run.err;
  const auto states = run.states();
  ASSERT_EQ(states.size(), 1u) << run.out;
  const auto& messages = states[0]["messages"].array();
  ASSERT_EQ(messages.size(), 1u) << run.out;
  EXPECT_NE(messages[0].str().find("VMQ350.9223372036854775807.json"), std::string::npos) << messages[0].str();
  // Not even the data folder may appear: the number has to be settled before any directory is
  // created.
  EXPECT_FALSE(fs::exists(folders.data_home));
}

}  // namespace
