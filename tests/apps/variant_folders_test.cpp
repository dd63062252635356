// The designer through the driver with the program's own report folders:
// the bundled definitions (the source tree's, from the build tree) stay as
// they are, a site-wide folder adds variants, and a new variant lands in
// the user's data folder under a user variant's number no folder uses. An
// upgrade hides none of them: the user's older variants under shipped names
// are renamed on first run, and a user's copy of a shipped definition is
// listed as such and says when a newer one is installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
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
  add_site_variant(folders.site, "VMQ350.u7.json");
  const auto bundled = names_in(VMQ_TEST_REPORTS_DIR);
  const auto run = apps_test::run_host_with_folders({"drive"}, folders.environment, kNewVariantScript);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto states = run.states();
  ASSERT_EQ(states.size(), 1u) << run.out;
  EXPECT_TRUE(states[0]["messages"].array().empty()) << run.out;
  EXPECT_EQ(states[0]["screen"]["controls"]["cbbReportNames"]["text"].str(), "Mapa noturno");

  EXPECT_EQ(names_in(folders.user_reports), std::vector<std::string>{"VMQ350.u8.json"});
  EXPECT_NE(apps_test::read_file(folders.user_reports / "VMQ350.u8.json").find("\"title\": \"Mapa noturno\""),
            std::string::npos);
  EXPECT_EQ(names_in(VMQ_TEST_REPORTS_DIR), bundled);
  EXPECT_EQ(names_in(folders.site / "vmq35000" / "reports"),
            (std::vector<std::string>{"VMQ350.7.json", "VMQ350.u7.json"}));
}

TEST(VariantFolders, NoNumberLeftIsShownAndWritesNothing) {
  Folders folders;
  add_site_variant(folders.site, "VMQ350.u9223372036854775807.json");
  const auto run = apps_test::run_host_with_folders({"drive"}, folders.environment, kNewVariantScript);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto states = run.states();
  ASSERT_EQ(states.size(), 1u) << run.out;
  const auto& messages = states[0]["messages"].array();
  ASSERT_EQ(messages.size(), 1u) << run.out;
  EXPECT_NE(messages[0].str().find("VMQ350.u9223372036854775807.json"), std::string::npos) << messages[0].str();
  EXPECT_FALSE(fs::exists(folders.data_home));
}

// The bundled definition `name` as a user would have it in their folder:
// under `title`, without the edition the package numbers (a copy made
// before editions were counted), with `footer` to tell it apart.
void add_user_definition(const fs::path& user_reports, const std::string& bundled, const std::string& name,
                         const std::string& title, const std::string& footer) {
  std::string text = apps_test::read_file(fs::path(VMQ_TEST_REPORTS_DIR) / bundled);
  const auto title_at = text.find("\"title\": \"");
  text.replace(title_at, text.find('\n', title_at) - title_at, "\"title\": \"" + title + "\",");
  // A copy from before editions were numbered, whichever the bundled one is.
  const auto revision = text.find("  \"revision\": ");
  text.erase(revision, text.find('\n', revision) + 1 - revision);
  const std::string footer_key = "\"footer\": \"";
  if (const auto at = text.rfind(footer_key); at != std::string::npos) text.insert(at + footer_key.size(), footer);
  fs::create_directories(user_reports);
  std::ofstream(user_reports / name, std::ios::binary) << text;
}

// The messages given when the screen opened, and what it lists (as the
// batch run names the reports when asked for one it does not have).
struct Opened {
  std::vector<std::string> messages;
  std::vector<std::string> items;
};

Opened open_screen(const Folders& folders) {
  Opened opened;
  const auto run = apps_test::run_host_with_folders({"drive"}, folders.environment, "open\nstate\n");
  EXPECT_EQ(run.status, 0) << run.err;
  const auto states = run.states();
  if (states.size() != 1u) {
    ADD_FAILURE() << run.out;
    return opened;
  }
  for (const auto& message : states[0]["messages"].array()) opened.messages.push_back(message.str());
  const auto listed = apps_test::run_host_with_folders(
      {"report", "--variant", "?", "--from", "01/12/2026", "--to", "31/12/2026", "--out", "unused.csv"},
      folders.environment, "");
  EXPECT_EQ(listed.status, 2) << listed.err;
  std::istringstream lines(listed.err.substr(listed.err.find("the reports are:\n") + 17));
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with("  ")) opened.items.push_back(line.substr(2));
  return opened;
}

TEST(VariantFolders, AnOlderVariantUnderABundledNameIsRenamedOnceWithAMessage) {
  Folders folders;
  // Saved in the designer when the package had two variants: it took the
  // number the roll labels now ship under.
  add_user_definition(folders.user_reports, "VMQ350.json", "VMQ350.3.json", "Etiquetas da cozinha", "");
  const auto first = open_screen(folders);
  ASSERT_EQ(first.messages.size(), 1u);
  for (const char* part :
       {"\"Etiquetas da cozinha\" (VMQ350.3.json)", "Etiquetas de administração em rolo", "VMQ350.u1.json"})
    EXPECT_NE(first.messages[0].find(part), std::string::npos) << first.messages[0];
  EXPECT_EQ(first.items,
            (std::vector<std::string>{"Mapa de Enteral/Parenteral", "Consolidado para preparo",
                                      "Etiquetas de administração", "Etiquetas de administração em rolo",
                                      "Frascos para preparo", "Entrega por serviço", "Etiquetas da cozinha"}));
  EXPECT_EQ(names_in(folders.user_reports), std::vector<std::string>{"VMQ350.u1.json"});

  const auto again = open_screen(folders);
  EXPECT_TRUE(again.messages.empty());
  EXPECT_EQ(again.items, first.items);

  // The bundled roll labels are reachable by their title again.
  const auto out = folders.scratch.path() / "rolo.csv";
  const auto batch =
      apps_test::run_host_with_folders({"report", "--variant", "Etiquetas de administração em rolo", "--from",
                                        "01/12/2026", "--to", "31/12/2026", "--out", out.string()},
                                       folders.environment, "");
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_TRUE(fs::exists(out));
}

TEST(VariantFolders, AUsersOldCopyOfTheMapIsListedAsTheirsAndToldOfTheNewerOne) {
  Folders folders;
  // Copied into the user's folder from the package before this edition.
  add_user_definition(folders.user_reports, "VMQ350.json", "VMQ350.json", "Mapa de Enteral/Parenteral",
                      "Cópia antiga ");
  const auto opened = open_screen(folders);
  EXPECT_TRUE(opened.messages.empty());  // a copy is not renamed
  ASSERT_FALSE(opened.items.empty());
  EXPECT_EQ(opened.items[0], "Mapa de Enteral/Parenteral (sua cópia)");

  // Asked for by its title, the copy runs, and the run says a newer
  // definition is installed.
  const auto out = folders.scratch.path() / "mapa.csv";
  const auto batch = apps_test::run_host_with_folders({"report", "--variant", "Mapa de Enteral/Parenteral", "--from",
                                                       "01/12/2026", "--to", "31/12/2026", "--out", out.string()},
                                                      folders.environment, "");
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_TRUE(fs::exists(out));
  EXPECT_NE(batch.err.find("sua cópia de VMQ350.json"), std::string::npos) << batch.err;
  EXPECT_NE(batch.err.find("versão mais nova"), std::string::npos) << batch.err;
}

}  // namespace
