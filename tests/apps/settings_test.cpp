/*
 * Checks how settings are built up from ini text, system and user files, environment variables and
 * command line options, and how faults in them are reported. Tests of the syntax pass text through
 * from_ini, which looks for no files. Tests of precedence write files to a scratch folder, point
 * the XDG variables at them with a ScopedEnvironment and then call load_settings or
 * default_settings, so the variables must be set before the call. The environment is shared by the
 * whole process, which is why it is put back afterwards. The last test runs the program itself and
 * reads its status and both output streams.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "apps/settings.h"
#include "apps/xdg_dirs.h"
#include "run_host.h"

namespace {

namespace fs = std::filesystem;

// Sets environment variables for one test and puts back what was there.
class ScopedEnvironment {
 public:
  // Takes the wanted value for each name, where nullopt means that the variable must not exist
  // during the test. The old value is saved before the new one is set.
  explicit ScopedEnvironment(const std::map<std::string, std::optional<std::string>>& values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      // The text is copied at once, because the pointer from getenv may no longer be valid after
      // the variable is changed. A null pointer is kept as nullopt, so a variable that was missing
      // is not restored as an empty one.
      saved_.emplace(name, old == nullptr ? std::nullopt : std::optional<std::string>(old));
      set(name, value);
    }
  }
  // When several of these live in one scope they are destroyed in reverse order, so each puts back
  // what the one before it had set and the first restores the original state.
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) set(name, value);
  }
  // A copy would restore the same variables a second time, possibly after another test had changed
  // them.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  static void set(const std::string& name, const std::optional<std::string>& value) {
    // Removing a variable and setting it to an empty text are different states, so both are
    // supported. The final 1 lets setenv replace a value that is already there.
    if (value)
      ::setenv(name.c_str(), value->c_str(), 1);
    else
      ::unsetenv(name.c_str());
  }
  std::map<std::string, std::optional<std::string>> saved_;
};

// Creates the folders on the way, so a test can name a deep path such as etc/xdg/vmq35000
// directly. Binary mode stores line ends and NUL bytes exactly as given.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << text;
}

// Applies the text to fresh settings, so nothing from the machine's files mixes in. The name
// test.ini is what error messages cite, which is how the tests below can expect test.ini:2.
app::Settings from_ini(const std::string& text) {
  app::Settings settings;
  std::istringstream in(text);
  app::apply_ini(settings, in, "test.ini");
  return settings;
}

// Every key gets a value of its own, so a key stored in the wrong field shows up. Keys of one
// section need not land together: password_env is written under [database] but kept beside it.
TEST(Settings, ReadsEverySectionOfTheFile) {
  const auto settings = from_ini(
      "; comment\n"
      "# another\n"
      "[database]\n"
      "engine = postgresql\n"
      "database = hospital\n"
      "host = 127.0.0.1\n"
      "port = 5433\n"
      "user = nutri\n"
      "password_env = VMQ_DB_PASSWORD\n"
      "allowed_procedures = REPORT_ROWS, dose_rows\n"
      "allowed_functions = vmq_age_in_days unaccent\n"
      "statement_timeout = 120\n"
      "idle_in_transaction_timeout = 0\n"
      "keepalive_idle = 30\n"
      "keepalive_interval = 5\n"
      "keepalive_count = 3\n"
      "[session]\n"
      "branch = 0002\n"
      "operator = MARIA\n"
      "bound_to_branch = 1\n"
      "[reports]\n"
      "dir = /srv/reports\n"
      "printer = Sala 3\n"
      "print_pdf = /tmp/out.pdf\n"
      "preview_dir = /tmp/pages\n"
      "[labels]\n"
      "responsible = Marta Nutricionista\n"
      "registration = CRN-3 4567\n"
      "print_cut_labels = yes\n"
      "lead_minutes = 90\n"
      "pharmacist = Paulo Farmacêutico\n"
      "pharmacist_registration = CRF-SP 98765\n"
      "[audit]\n"
      "file = /var/log/vmq35000/outputs.jsonl\n");
  EXPECT_EQ(settings.database.engine, "postgresql");
  EXPECT_EQ(settings.database.database, "hospital");
  EXPECT_EQ(settings.database.host, "127.0.0.1");
  EXPECT_EQ(settings.database.port, 5433);
  EXPECT_EQ(settings.database.user, "nutri");
  // The setting holds the name of an environment variable, not the password.
  EXPECT_EQ(settings.password_env, "VMQ_DB_PASSWORD");
  // A list may be separated by commas, as here, or by blanks, as in the next line. The case of the
  // names is kept.
  EXPECT_EQ(settings.database.allowed_procedures, (std::vector<std::string>{"REPORT_ROWS", "dose_rows"}));
  EXPECT_EQ(settings.database.allowed_functions, (std::vector<std::string>{"vmq_age_in_days", "unaccent"}));
  EXPECT_EQ(settings.database.statement_timeout, 120);
  // Zero is an accepted value for this timeout, whereas keepalive_interval refuses it in the next
  // test.
  EXPECT_EQ(settings.database.idle_in_transaction_timeout, 0);
  EXPECT_EQ(settings.database.keepalive_idle, 30);
  EXPECT_EQ(settings.database.keepalive_interval, 5);
  EXPECT_EQ(settings.database.keepalive_count, 3);
  EXPECT_EQ(settings.branch, "0002");
  EXPECT_EQ(settings.operator_code, "MARIA");
  // Written as 1 in the text, while print_cut_labels is written as yes; both read as true.
  EXPECT_TRUE(settings.bound_to_branch);
  EXPECT_EQ(settings.reports.reports_dir, "/srv/reports");
  EXPECT_EQ(settings.reports.printer, "Sala 3");
  EXPECT_EQ(settings.reports.print_pdf, "/tmp/out.pdf");
  EXPECT_TRUE(settings.reports.print_cut_labels);
  EXPECT_EQ(settings.reports.label_lead_minutes, 90);
  EXPECT_EQ(settings.reports.label_pharmacist, "Paulo Farmacêutico");
  EXPECT_EQ(settings.reports.label_pharmacist_registration, "CRF-SP 98765");
  EXPECT_EQ(settings.reports.preview_dir, "/tmp/pages");
  EXPECT_EQ(settings.reports.label_responsible, "Marta Nutricionista");
  EXPECT_EQ(settings.reports.label_registration, "CRN-3 4567");
  EXPECT_EQ(settings.audit_file, "/var/log/vmq35000/outputs.jsonl");
}

TEST(Settings, RefusesWhatItDoesNotKnowNamingTheLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"[database]\nengin = sqlite\n", "test.ini:2"},
      {"[nowhere]\n", "test.ini:1"},
      {"branch = 0001\n", "test.ini:1"},
      {"[session]\nbound_to_branch = maybe\n", "test.ini:2"},
      {"[database]\nport = 80a\n", "test.ini:2"},
      {"[database]\nengine = oracle\n", "test.ini:2"},
      {"[session]\nbranch\n", "test.ini:2"},
      {"[database\n", "test.ini:1"},
      {"[labels]\nresponsable = Marta\n", "test.ini:2"},
      {"[audit]\nfile =\n", "test.ini:2"},
      {"[audit]\njournal = 0\n", "test.ini:2"},
      {"[database]\nstatement_timeout = -1\n", "test.ini:2"},
      {"[database]\nstatement_timeout = 86401\n", "test.ini:2"},
      {"[database]\nidle_in_transaction_timeout = 1m\n", "test.ini:2"},
      {"[database]\nkeepalive_interval = 0\n", "test.ini:2"},
      {"[database]\nkeepalive_count = 101\n", "test.ini:2"},
  };
  for (const auto& [text, where] : cases) {
    try {
      from_ini(text);
      // Runs only when the text was read without complaint, and names that text so the row can be
      // found.
      ADD_FAILURE() << "accepted: " << text;
    } catch (const app::SettingsError& error) {
      EXPECT_NE(std::string(error.what()).find(where), std::string::npos) << error.what();
    }
  }
}

// Two promises are checked: a password written in a file is refused without being repeated in the
// message, and one taken from the environment is used but left out of the printed settings.
TEST(Settings, NeverHoldsOrShowsAPasswordOfItsOwn) {
  try {
    from_ini("[database]\npassword = s3cret\n");
    ADD_FAILURE() << "a password in the file was accepted";
  } catch (const app::SettingsError& error) {
    EXPECT_EQ(std::string(error.what()).find("s3cret"), std::string::npos);
  }

  ::setenv("VMQ_TEST_PASSWORD", "pa55-w0rd", 1);
  app::ParsedOptions options;
  // The option carries the name of the variable; load_settings looks up its value and puts that in
  // the database settings.
  options.add("password-env", "VMQ_TEST_PASSWORD");
  // An empty file in the place of the user's own, so the settings of whoever runs the tests do not
  // take part.
  options.add("config", "/dev/null");
  const auto settings = app::load_settings(options, "/nonexistent/bin");
  EXPECT_EQ(settings.database.password, "pa55-w0rd");
  EXPECT_EQ(app::describe_settings(settings).find("pa55-w0rd"), std::string::npos);
}

// Only branch is given in both places. The other two values must come through from the file, which
// shows that an option replaces its own key and not the section or the file.
TEST(Settings, CommandLineOverridesTheFile) {
  apps_test::ScratchDir dir;
  const auto ini = dir.path() / "vmq.ini";
  std::ofstream(ini) << "[session]\nbranch = 0002\noperator = MARIA\n[database]\ndatabase = from-file.db\n";
  app::ParsedOptions options;
  options.add("config", ini.string());
  options.add("branch", "0003");
  const auto settings = app::load_settings(options, "/nonexistent/bin");
  EXPECT_EQ(settings.branch, "0003");
  EXPECT_EQ(settings.operator_code, "MARIA");
  EXPECT_EQ(settings.database.database, "from-file.db");
  EXPECT_EQ(settings.config_files, std::vector<std::filesystem::path>{ini});
}

// Each file sets some keys that the others also set and some that they do not, so every expected
// value points to one source. Values merge key by key: host comes from the site's file while
// engine, which that file does not mention, remains the vendor's.
TEST(Settings, SystemFilesThenTheUsersThenTheCommandLine) {
  apps_test::ScratchDir dir;
  const auto site = dir.path() / "etc-xdg";
  const auto vendor = dir.path() / "vendor-xdg";
  const auto user = dir.path() / "home" / ".config";
  // The first entry of XDG_CONFIG_DIRS is the more important one.
  write(vendor / "vmq35000" / "vmq35000.ini",
        "[database]\nengine = postgresql\nhost = vendor-host\n[session]\noperator = VENDOR\nbranch = 0009\n");
  // Overrides two of the vendor's keys and leaves its engine and operator alone.
  write(site / "vmq35000" / "vmq35000.ini", "[database]\nhost = standby.hospital\n[session]\nbranch = 0002\n");
  write(user / "vmq35000" / "vmq35000.ini", "[session]\nbranch = 0003\n");
  // The relative entry between the two folders must be ignored, as the XDG rules ask. With
  // XDG_CONFIG_HOME unset, the user's folder falls back to .config below HOME.
  ScopedEnvironment env({{"XDG_CONFIG_DIRS", site.string() + ":relative/ignored:" + vendor.string()},
                         {"XDG_CONFIG_HOME", std::nullopt},
                         {"HOME", (dir.path() / "home").string()}});

  app::ParsedOptions none;
  const auto files = app::load_settings(none, "/nonexistent/bin");
  EXPECT_EQ(files.database.engine, "postgresql");      // only the vendor's file says it
  EXPECT_EQ(files.database.host, "standby.hospital");  // the site's file over the vendor's
  EXPECT_EQ(files.operator_code, "VENDOR");
  EXPECT_EQ(files.branch, "0003");  // the user's file over both
  // The list gives the files in the order they were read, from the least to the most important:
  // the reverse of the order of XDG_CONFIG_DIRS, so that a later file overwrites an earlier one.
  EXPECT_EQ(files.config_files,
            (std::vector<fs::path>{vendor / "vmq35000" / "vmq35000.ini", site / "vmq35000" / "vmq35000.ini",
                                   user / "vmq35000" / "vmq35000.ini"}));

  app::ParsedOptions options;
  options.add("branch", "0004");
  EXPECT_EQ(app::load_settings(options, "/nonexistent/bin").branch, "0004");

  // --config takes the user's file's place; the system files still apply.
  const auto other = dir.path() / "other.ini";
  write(other, "[session]\noperator = NUTRI\n");
  app::ParsedOptions config;
  config.add("config", other.string());
  const auto replaced = app::load_settings(config, "/nonexistent/bin");
  // The user's file said 0003. Getting the site's 0002 shows that the user's file was not read at
  // all once --config named another.
  EXPECT_EQ(replaced.branch, "0002");
  EXPECT_EQ(replaced.operator_code, "NUTRI");
  EXPECT_EQ(replaced.database.host, "standby.hospital");
}

// Where records go is the site's: with an [audit] section in the site's
// file (read at its fixed place, whatever XDG_CONFIG_DIRS says) no other
// file may have one; without it a user on a machine of their own names
// a file.
TEST(Settings, TheSitesAuditSectionIsFinal) {
  struct Case {
    const char* what;
    std::string site;        // the site's file; empty: none
    std::string xdg;         // the file of an XDG_CONFIG_DIRS entry the user chose
    std::string user;        // --config
    std::string refused_in;  // the file named in the refusal; empty: read
    std::string file;        // the records' file the settings then name
  };
  const std::string site_audit = "[audit]\nfile = /var/log/vmq35000/outputs.jsonl\n";
  // The third row matters: a bare [audit] header changes no key, yet it is refused as well, so the
  // rule is about the section and not about its values. The last two rows show that the user may
  // name a file both when there is no site file and when the site's file is silent about records.
  const Case cases[] = {
      {"the site's alone", site_audit, "", "[session]\nbranch = 0002\n", "", "/var/log/vmq35000/outputs.jsonl"},
      {"the user's file", site_audit, "", "[audit]\nfile = /tmp/mine.jsonl\n", "user.ini", ""},
      {"an empty [audit] in the user's file", site_audit, "", "[audit]\n", "user.ini", ""},
      {"a folder of XDG_CONFIG_DIRS", site_audit, "[audit]\nfile = /tmp/mine.jsonl\n", "", "xdg/vmq35000", ""},
      {"no site file", "", "", "[audit]\nfile = /tmp/mine.jsonl\n", "", "/tmp/mine.jsonl"},
      {"a site file without [audit]", "[session]\nbranch = 0002\n", "", "[audit]\nfile = /tmp/mine.jsonl\n", "",
       "/tmp/mine.jsonl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    apps_test::ScratchDir dir;
    // VMQ35000_TEST_ROOT makes the program look below this folder for the fixed path /etc/xdg, so
    // the test neither needs nor sees the machine's own file.
    const auto root = dir.path() / "root";
    const auto site_file = root / "etc" / "xdg" / "vmq35000" / "vmq35000.ini";
    fs::create_directories(root);
    if (!c.site.empty()) write(site_file, c.site);
    if (!c.xdg.empty()) write(dir.path() / "xdg" / "vmq35000" / "vmq35000.ini", c.xdg);
    // XDG_CONFIG_DIRS leaves out the folder of the site's file on purpose: the site's section must
    // still be found and hold. XDG_CONFIG_HOME points to a folder that is not created, which keeps
    // the real user's file out.
    ScopedEnvironment env({{"VMQ35000_TEST_ROOT", root.string()},
                           {"XDG_CONFIG_DIRS", (dir.path() / "xdg").string()},
                           {"XDG_CONFIG_HOME", (dir.path() / "home").string()}});
    app::ParsedOptions options;
    if (!c.user.empty()) {
      write(dir.path() / "user.ini", c.user);
      options.add("config", (dir.path() / "user.ini").string());
    }
    if (!c.refused_in.empty()) {
      try {
        app::load_settings(options, "/nonexistent/bin");
        ADD_FAILURE() << "another file changed the site's [audit]";
      } catch (const app::SettingsError& error) {
        const std::string text = error.what();
        // The message must name both files: the one that may not have the section and the site's
        // file that settled the matter.
        EXPECT_NE(text.find(c.refused_in), std::string::npos) << text;
        EXPECT_NE(text.find(site_file.string()), std::string::npos) << text;
      }
      // A refused load gives no settings, so there is nothing left to compare for this case.
      continue;
    }
    const auto settings = app::load_settings(options, "/nonexistent/bin");
    EXPECT_EQ(settings.audit_file, fs::path(c.file));
    if (!c.site.empty()) {
      ASSERT_FALSE(settings.config_files.empty());
      // The site's file comes first in reading order, even though XDG_CONFIG_DIRS does not list
      // its folder.
      EXPECT_EQ(settings.config_files.front(), site_file);
    }
  }
}

// Follows the same quoting and comment rules as the values of a job. A comment right after the
// equals sign leaves an empty value, and a comment sign inside quotes or without white space
// before it belongs to the value.
TEST(Settings, AValueEndsWhereAnInlineCommentStarts) {
  struct Case {
    const char* line;
    const char* database;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"database = hospital           ; an alias of databases.conf", "hospital"},
           {"database = DSN=hospital\t# a data source", "DSN=hospital"},
           {"database = /srv/db/a;b.fdb", "/srv/db/a;b.fdb"},  // no white space before ';'
           {"database = sample#2.db", "sample#2.db"},
           {"database = \"hospital ; not a comment\"  ; a comment", "hospital ; not a comment"},
           {"database = \" padded \"", " padded "},
           {"database = \"say \"\"hi\"\"\"", "say \"hi\""},
           {"database = ; nothing but a comment", ""},
       }) {
    const auto settings = from_ini(std::string("[database]\n") + c.line + "\n");
    EXPECT_EQ(settings.database.database, c.database) << c.line;
  }
  // A quote that is never closed and text after the closing quote are refused rather than guessed
  // at, as either could hide a mistyped value.
  for (const char* broken : {"database = \"hospital", "database = \"hospital\" extra"}) {
    try {
      from_ini(std::string("[database]\n") + broken + "\n");
      ADD_FAILURE() << "accepted: " << broken;
    } catch (const app::SettingsError& error) {
      EXPECT_NE(std::string(error.what()).find("test.ini:2"), std::string::npos) << error.what();
    }
  }
}

// Every settings example the administration guide gives is read as it stands, and no
// value keeps the example's comment.
TEST(Settings, EveryIniExampleOfTheAdministrationGuideIsRead) {
  std::ifstream readme(VMQ_TEST_ADMINISTRATION);
  // Stops here if the guide can not be opened, so that the cause is plain and not reported as a
  // guide without examples.
  ASSERT_TRUE(readme) << VMQ_TEST_ADMINISTRATION;
  std::vector<std::string> examples;
  std::string line;
  // Holds a text only while the loop is inside an ini block. This also tells an open but still
  // empty block from no block.
  std::optional<std::string> open;
  while (std::getline(readme, line)) {
    // Only the exact opening line starts an example. Blocks in other languages are passed over,
    // because their closing fence is seen while nothing is open.
    if (!open && line == "```ini") {
      open.emplace();
    } else if (open && line == "```") {
      examples.push_back(*open);
      open.reset();
    } else if (open) {
      *open += line + "\n";
    }
  }
  // Without this check a change in how the guide marks its examples would leave the loop below
  // with nothing to test, and the test would pass.
  ASSERT_FALSE(examples.empty());
  for (const auto& example : examples) {
    SCOPED_TRACE(example);
    app::Settings settings;
    std::istringstream in(example);
    ASSERT_NO_THROW(app::apply_ini(settings, in, "administration.md"));
    const auto& db = settings.database;
    // These four values are expected to hold no blanks at all, so a blank or a comment sign in one
    // means that the comment of the example was read as part of it.
    const std::initializer_list<const std::string*> values{&db.database, &db.host, &db.user, &settings.password_env};
    for (const std::string* value : values) {
      EXPECT_EQ(value->find(" ;"), std::string::npos) << *value;
      EXPECT_EQ(value->find(" #"), std::string::npos) << *value;
      EXPECT_EQ(value->find_first_of(" \t"), std::string::npos) << *value;
    }
  }
}

// A site file made for a server must not stop a run on the embedded
// engine: no password variable is read, no server database opened.
TEST(Settings, AnotherEnginesKeysDoNotBreakAnEmbeddedRun) {
  apps_test::ScratchDir dir;
  const auto site = dir.path() / "etc-xdg";
  // The file names a password variable that is then kept unset, so any attempt to read the
  // password fails.
  write(site / "vmq35000" / "vmq35000.ini",
        "[database]\nengine = postgresql\nhost = db.hospital\ndatabase = hospital\nuser = nutricao\n"
        "password_env = VMQ_TEST_UNSET_PASSWORD\n");
  ScopedEnvironment env({{"XDG_CONFIG_DIRS", site.string()},
                         {"XDG_CONFIG_HOME", (dir.path() / "config").string()},
                         {"VMQ_TEST_UNSET_PASSWORD", std::nullopt}});
  const fs::path build_bin = fs::path(VMQ35000_EXECUTABLE).parent_path();

  app::ParsedOptions server;
  // With no option given the engine stays postgresql, and the unset variable is an error. This
  // proves that the file was read, so the success below is due to the change of engine.
  EXPECT_THROW(app::load_settings(server, build_bin), app::SettingsError);  // the server still needs it

  app::ParsedOptions embedded;
  embedded.add("engine", "sqlite");
  const auto settings = app::load_settings(embedded, build_bin);
  EXPECT_EQ(settings.database.engine, "sqlite");
  // The database name hospital belongs to the server and must not be taken for a file; the bundled
  // sample is used instead. The path is normalized because the comparison is by text, where a part
  // such as .. would make equal places differ.
  EXPECT_EQ(fs::path(settings.database.database), fs::path(VMQ_TEST_SAMPLE_DB).lexically_normal());
  EXPECT_TRUE(settings.database.password.empty());

  // A database typed along with the engine does belong to this run, so it replaces the sample.
  embedded.add("db", (dir.path() / "own.db").string());
  EXPECT_EQ(app::load_settings(embedded, build_bin).database.database, (dir.path() / "own.db").string());
}

// Covers a file saved with a byte order mark and CR LF line ends: the carriage return must not
// stay on the value. In the second text the literal is split after the mark because a hex escape
// takes in every hex digit that follows, and the b of branch is one.
TEST(Settings, AFileStartingWithAByteOrderMarkIsRead) {
  const auto settings = from_ini("\xEF\xBB\xBF[session]\r\nbranch = 0002\r\n");
  EXPECT_EQ(settings.branch, "0002");
  // Only at the very start: elsewhere it is no key of ours.
  EXPECT_THROW(from_ini("[session]\n\xEF\xBB\xBF"
                        "branch = 0002\n"),
               app::SettingsError);
}

// Paths are worked out from the executable's folder in two layouts: the build tree, where the
// module lies beside the program, and an installed prefix.
TEST(Settings, FindsWhatItShipsWithRelativeToTheExecutable) {
  const fs::path build_bin = fs::path(VMQ35000_EXECUTABLE).parent_path();
  const auto built = app::default_settings(build_bin);
  EXPECT_EQ(built.module_path, build_bin / "Pkg_VMQ35000.so");
  EXPECT_EQ(fs::path(built.database.database), fs::path(VMQ_TEST_SAMPLE_DB).lexically_normal());
  EXPECT_EQ(built.reports.reports_dir, fs::path(VMQ_TEST_REPORTS_DIR));  // the source tree, only from the build tree

  // The folder need not exist, as the paths are derived from its name: /opt/vmq/bin gives the
  // prefix /opt/vmq.
  const auto installed = app::default_settings("/opt/vmq/bin");
  const fs::path module = installed.module_path;
  EXPECT_EQ(module.filename(), "Pkg_VMQ35000.so");
  // Only the two ends of the path are checked, since the library folder may have a further level
  // between lib and vmq35000 on some systems.
  EXPECT_EQ(module.parent_path().filename(), "vmq35000");
  EXPECT_TRUE(module.string().starts_with("/opt/vmq/lib/")) << module;
  EXPECT_EQ(installed.database.database, "/opt/vmq/share/vmq35000/sample.db");
  EXPECT_EQ(installed.reports.reports_dir, "/opt/vmq/share/vmq35000/reports");
}

TEST(Settings, ReportFoldersFollowTheDataDirectories) {
  // Every folder is the test's own: the machine's /usr/share may hold an
  // installed copy, which the rules below leave out on purpose.
  apps_test::ScratchDir dir;
  const auto root = dir.path();
  // The relative entry must be dropped. With XDG_DATA_HOME unset, the user's folder is derived
  // from HOME, which is only used as text here.
  ScopedEnvironment env({{"XDG_DATA_DIRS", (root / "srv/site").string() + ":relative:" + (root / "usr/share").string()},
                         {"XDG_DATA_HOME", std::nullopt},
                         {"HOME", "/home/maria"}});
  // Installed under a prefix that is also a data folder: its bundled folder
  // is one of the site-wide ones too, and read once.
  const auto settings = app::default_settings(root / "usr/bin");
  EXPECT_EQ(settings.reports.reports_dir, root / "usr/share/vmq35000/reports");
  // Both srv/site and usr/share are listed, but usr/share is already the bundled folder of this
  // prefix, so only the other one remains.
  EXPECT_EQ(settings.reports.site_reports_dirs, std::vector<fs::path>{root / "srv/site/vmq35000/reports"});
  EXPECT_EQ(settings.reports.user_reports_dir, "/home/maria/.local/share/vmq35000/reports");
  // The user's folder is also the one for variants, not the bundled folder or a site's.
  EXPECT_EQ(settings.reports.variants_dir(), "/home/maria/.local/share/vmq35000/reports");

  // The order: bundled, then the data folders from the least to the most
  // important, then the user's.
  ScopedEnvironment own({{"XDG_DATA_HOME", "/data/maria"},
                         {"XDG_DATA_DIRS", (root / "local").string() + ":" + (root / "share").string()}});
  const auto defaults = app::default_settings("/opt/vmq/bin");
  // The variable lists local before share, and the result has them the other way round: the first
  // entry is the most important and so comes later, just before the user's folder.
  EXPECT_EQ(defaults.reports.definition_dirs(),
            (std::vector<fs::path>{"/opt/vmq/share/vmq35000/reports", root / "share/vmq35000/reports",
                                   root / "local/vmq35000/reports", "/data/maria/vmq35000/reports"}));

  // Another installation's data folder (it ships a sample database) holds
  // no site variants: its standard definition would stand in for ours.
  write(root / "installed" / "vmq35000" / "sample.db", "");
  // Replaces the data folders set just above until the end of the test. Only the second folder
  // holds a sample.db, the mark by which it is recognized and left out.
  ScopedEnvironment two({{"XDG_DATA_DIRS", (root / "site").string() + ":" + (root / "installed").string()}});
  EXPECT_EQ(app::default_settings("/opt/vmq/bin").reports.site_reports_dirs,
            std::vector<fs::path>{root / "site" / "vmq35000" / "reports"});

  // Unset, the data folders are the standard ones.
  ScopedEnvironment unset({{"XDG_DATA_DIRS", std::nullopt}});
  EXPECT_EQ(app::xdg::data_dirs(), (std::vector<fs::path>{"/usr/local/share/", "/usr/share/"}));

  // A folder named in a file or on the command line is the only one.
  auto forced = defaults;
  // Starts from the defaults that gave four folders, so the single folder expected next shows that
  // naming one replaces the list and does not add to it.
  std::istringstream in("[reports]\ndir = /srv/reports\n");
  app::apply_ini(forced, in, "site.ini");
  EXPECT_EQ(forced.reports.definition_dirs(), std::vector<fs::path>{"/srv/reports"});
  EXPECT_EQ(forced.reports.variants_dir(), "/srv/reports");
}

TEST(Settings, OptionsTakeTheirValuesAsDeclared) {
  // One option of each kind: db must have a value, print may have one, help takes none.
  const std::vector<app::OptionDeclaration> declarations{
      {"db", app::Arity::Required, "FILE", ""},
      {"print", app::Arity::Optional, "PRINTER", ""},
      {"help", app::Arity::Flag, "", ""},
  };
  // The word after --print starts with dashes, so it is read as the next option and print is left
  // present but empty. Followed by a plain word, as in the last check of this group, print takes
  // that word as its value.
  const auto parsed = app::parse_options({"--print", "--db=b.db", "--help"}, declarations);
  EXPECT_EQ(parsed.get("db"), "b.db");
  EXPECT_EQ(parsed.get("print"), "");
  EXPECT_TRUE(parsed.has("help"));
  EXPECT_EQ(app::parse_options({"--print", "Sala 3"}, declarations).get("print"), "Sala 3");

  // One row per rule: an unknown option, a required value that is missing, a word that belongs to
  // no option, a value given to a flag, and an option given twice, even when the two are spelled
  // differently.
  const std::vector<std::vector<std::string>> refused{
      {"--nope"}, {"--db"}, {"stray"}, {"--help=1"}, {"--db", "a.db", "--db=b.db"},
  };
  for (const auto& args : refused)
    EXPECT_THROW(app::parse_options(args, declarations), app::UsageError) << args.front();
}

}  // namespace

namespace {

// A control byte typed in an option, or written in a settings or job line,
// is shown escaped in the message that quotes it: never raw (a terminal
// would obey it), and a NUL never ends the message early.
TEST(ControlBytes, AreShownEscapedInEveryMessageThatQuotesThem) {
  using namespace std::string_literals;
  apps_test::ScratchDir dir;
  const auto file = [&](const std::string& name, const std::string& text) {
    write(dir.path() / name, text);
    return (dir.path() / name).string();
  };
  const std::string out = (dir.path() / "m.csv").string();
  // Completes the command for the rows that must get past the options and the period, so that they
  // fail later, at the module or the server.
  const std::vector<std::string> period{"--from", "01/12/2026", "--to", "01/12/2026", "--out", out};
  const auto with_period = [&](std::vector<std::string> args) {
    args.insert(args.end(), period.begin(), period.end());
    return args;
  };
  // Status 2 marks what is refused while options and files are read, and 1 what fails after that.
  // The texts with a NUL carry the s suffix because a string built from a plain literal would end
  // at the NUL, and the byte would never reach the file.
  const struct {
    const char* what;
    std::vector<std::string> args;
    int status;
    std::string shown;
  } cases[] = {
      {"an option's value", {"report", "--engine", "\x1b[2Jsqlite"}, 2, "'\\x1b[2Jsqlite'"},
      {"an unknown option", {"report", "--\x1b]0;title\x07"}, 2, "'--\\x1b]0;title\\x07'"},
      {"a NUL in a settings line",
       {"report", "--config", file("nul.ini", "[database]\ndatabase = a\0b.db\n"s)},
       2,
       "a\\x00b.db"},
      {"an escape in a settings key",
       {"report", "--config", file("esc.ini", "[session]\n\x1b[31mbranch = 1\n")},
       2,
       "'\\x1b[31mbranch'"},
      {"a NUL in a job line", {"report", "--job", file("nul-job.ini", "[report]\nvariant = a\0b\n"s)}, 2, "a\\x00b"},
      {"a module's path", with_period({"report", "--module", "/nowhere/\x1b[2J.so"}), 1, "'/nowhere/\\x1b[2J.so'"},
      {"a server's login",
       with_period(
           {"report", "--engine", "postgresql", "--host", "127.0.0.1", "--port", "1", "--user", "\x1b[2Jnutri"}),
       1, "as \\x1b[2Jnutri:"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto run = apps_test::run_host(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_NE(run.err.find(c.shown), std::string::npos) << run.err;
    // Seeing the escaped form is not enough, as the raw byte could appear elsewhere in the same
    // message; so the whole of standard error is searched for it.
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\0'), std::string::npos) << run.err;
  }
  // What a run that worked says of its output.
  const auto saved = apps_test::run_host(
      {"report", "--from", "01/12/2026", "--to", "01/12/2026", "--out", (dir.path() / "m\x1b[2J.csv").string()});
  EXPECT_EQ(saved.status, 0) << saved.err;
  // The success message quotes the file name on standard output, a different stream from the cases
  // above, and must escape it in the same way.
  EXPECT_NE(saved.out.find("m\\x1b[2J.csv"), std::string::npos) << saved.out;
  EXPECT_EQ(saved.out.find('\x1b'), std::string::npos) << saved.out;
}

}  // namespace
