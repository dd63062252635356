#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "apps/settings.h"
#include "run_host.h"

namespace {

app::Settings from_ini(const std::string& text) {
  app::Settings settings;
  std::istringstream in(text);
  app::apply_ini(settings, in, "test.ini");
  return settings;
}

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
      "[session]\n"
      "branch = 0002\n"
      "operator = MARIA\n"
      "bound_to_branch = 1\n"
      "[reports]\n"
      "dir = /srv/reports\n"
      "printer = Sala 3\n"
      "print_pdf = /tmp/out.pdf\n"
      "preview_dir = /tmp/pages\n");
  EXPECT_EQ(settings.database.engine, "postgresql");
  EXPECT_EQ(settings.database.database, "hospital");
  EXPECT_EQ(settings.database.host, "127.0.0.1");
  EXPECT_EQ(settings.database.port, 5433);
  EXPECT_EQ(settings.database.user, "nutri");
  EXPECT_EQ(settings.password_env, "VMQ_DB_PASSWORD");
  EXPECT_EQ(settings.branch, "0002");
  EXPECT_EQ(settings.operator_code, "MARIA");
  EXPECT_TRUE(settings.bound_to_branch);
  EXPECT_EQ(settings.reports.reports_dir, "/srv/reports");
  EXPECT_EQ(settings.reports.printer, "Sala 3");
  EXPECT_EQ(settings.reports.print_pdf, "/tmp/out.pdf");
  EXPECT_EQ(settings.reports.preview_dir, "/tmp/pages");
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
  };
  for (const auto& [text, where] : cases) {
    try {
      from_ini(text);
      ADD_FAILURE() << "accepted: " << text;
    } catch (const app::SettingsError& error) {
      EXPECT_NE(std::string(error.what()).find(where), std::string::npos) << error.what();
    }
  }
}

TEST(Settings, NeverHoldsOrShowsAPasswordOfItsOwn) {
  try {
    from_ini("[database]\npassword = s3cret\n");
    ADD_FAILURE() << "a password in the file was accepted";
  } catch (const app::SettingsError& error) {
    EXPECT_EQ(std::string(error.what()).find("s3cret"), std::string::npos);
  }

  ::setenv("VMQ_TEST_PASSWORD", "pa55-w0rd", 1);
  app::ParsedOptions options;
  options.add("password-env", "VMQ_TEST_PASSWORD");
  options.add("config", "/dev/null");
  const auto settings = app::load_settings(options, "/nonexistent/bin");
  EXPECT_EQ(settings.database.password, "pa55-w0rd");
  EXPECT_EQ(app::describe_settings(settings).find("pa55-w0rd"), std::string::npos);
}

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

TEST(Settings, OptionsTakeTheirValuesAsDeclared) {
  const std::vector<app::OptionSpec> specs{
      {"db", app::Arity::Required, "FILE", ""},
      {"print", app::Arity::Optional, "PRINTER", ""},
      {"help", app::Arity::Flag, "", ""},
  };
  const auto parsed = app::parse_options({"--print", "--db=b.db", "--help"}, specs);
  EXPECT_EQ(parsed.get("db"), "b.db");
  EXPECT_EQ(parsed.get("print"), "");
  EXPECT_TRUE(parsed.has("help"));
  EXPECT_EQ(app::parse_options({"--print", "Sala 3"}, specs).get("print"), "Sala 3");

  const std::vector<std::vector<std::string>> refused{
      {"--nope"}, {"--db"}, {"stray"}, {"--help=1"}, {"--db", "a.db", "--db=b.db"},
  };
  for (const auto& args : refused) EXPECT_THROW(app::parse_options(args, specs), app::UsageError) << args.front();
}

}  // namespace
