#pragma once
// The host's settings: an INI file, then the command line over it.
//
//   [database]  engine, database, host, port, user, password_env, connect_timeout
//   [session]   branch, operator, bound_to_branch
//   [reports]   dir, printer, print_pdf, preview_dir
//   [module]    path
//
// A password is never written in the file: password_env names the
// environment variable that holds it, and neither is ever shown.
#include <filesystem>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

#include "apps/command_options.h"
#include "host/db/driver.h"
#include "host/report/report_front_end.h"

namespace app {

struct SettingsError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Settings {
  host::db::ConnectionSettings database;  // password filled from password_env
  std::string password_env;
  std::string branch{"0001"};
  std::string operator_code{"ADMIN"};
  bool bound_to_branch{false};
  host::report::ReportSettings reports;
  std::filesystem::path module_path;
  std::filesystem::path config_file;  // the file read; empty when none
};

// Defaults found from where the executable lives: the sample database at
// <bin>/../data/sample.db, the report definitions of the source tree this
// program was built from, the module next to the executable; each falls
// back to ./data/... when absent.
Settings default_settings(const std::filesystem::path& executable_dir);

// $XDG_CONFIG_HOME/vmq35000/vmq35000.ini, else ~/.config/vmq35000/vmq35000.ini.
std::filesystem::path default_config_path();

// Applies the file's keys over `settings`. Throws SettingsError naming the
// file and line of an unknown section or key or a malformed line.
void apply_ini(Settings& settings, std::istream& in, const std::string& source_name);

// The options every subcommand takes.
const std::vector<OptionSpec>& settings_options();

// Defaults, then the INI file (--config FILE, or the default file when it
// exists), then the command line. Reads the password from its variable.
Settings load_settings(const ParsedOptions& options, const std::filesystem::path& executable_dir);

// What the settings say, for the log: the password never appears.
std::string describe_settings(const Settings& settings);

}  // namespace app
