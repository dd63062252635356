#pragma once
// The host's settings, by the XDG rules: the site's file
// (/etc/xdg/vmq35000/vmq35000.ini, read whatever $XDG_CONFIG_DIRS says),
// the system-wide files (<dir>/vmq35000/vmq35000.ini of every other
// $XDG_CONFIG_DIRS entry, the most important one read last), then the
// user's file, then the command line, each over what came before. An
// [audit] section in the site's file is final: no other file may have one.
//
//   [database]  engine, database, host, port, user, password_env, connect_timeout
//               statement_timeout, idle_in_transaction_timeout, keepalive_idle,
//               keepalive_interval, keepalive_count, allowed_procedures
//   [session]   branch, operator, bound_to_branch
//   [reports]   dir, printer, print_pdf, preview_dir
//   [labels]    responsible, registration, pharmacist, pharmacist_registration,
//               print_cut_labels, lead_minutes
//   [module]    path
//   [audit]     file
//   [web]       listen, tls_certificate, tls_key, idle_minutes, max_sessions,
//               report_workers, behind_proxy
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

// Names the file and line (or option) and quotes what it holds, with its
// control bytes shown escaped.
struct SettingsError : std::runtime_error {
  explicit SettingsError(const std::string& message);
};

// The web host (`vmq35000 serve`, apps/web/).
struct WebSettings {
  std::string listen{"127.0.0.1:8350"};   // address:port; [v6]:port for IPv6
  std::filesystem::path tls_certificate;  // PEM; with tls_key the server speaks TLS itself
  std::filesystem::path tls_key;
  int idle_minutes{30};   // a session with no event for this long is closed
  int max_sessions{200};  // logged-in sessions at once
  int report_workers{4};  // report runs at once, across every session
  // A reverse proxy on the same machine terminates TLS: cookies are marked
  // Secure and a non-loopback address is allowed without TLS settings.
  bool behind_proxy{false};
};

struct Settings {
  host::db::ConnectionSettings database;  // password filled from password_env
  std::string password_env;
  std::string branch{"0001"};
  // Named by [session] operator or --operator; empty: none named. A server
  // refuses one that is not its login's (host/fw/operator_identity.h).
  std::string operator_code;
  bool bound_to_branch{false};
  host::report::ReportSettings reports;
  std::filesystem::path module_path;
  // Where module_path was named: "FILE:LINE" or "--module"; empty for the
  // installed one.
  std::string module_named_by;
  // Where every output's record is appended as a JSON line, besides the
  // system journal; empty: the journal only.
  std::filesystem::path audit_file;
  // The file whose [audit] section was read (the site's, when it has one);
  // once the site's is read, every later [audit] is refused.
  std::string audit_source;
  bool audit_locked{false};
  std::vector<std::filesystem::path> config_files;  // the files read, in order
  // The database is the bundled sample, not named by --db: the program
  // opens a copy of it moved to the current month (apps/calendar_sample.h).
  bool bundled_sample{false};
  WebSettings web;
  // The browser a web session serves, stamped on its outputs' records;
  // never read from a file or option.
  std::string remote_address{};
};

// Defaults: what the executable ships with (apps/install_layout.h), and
// the report definitions from the bundled folder, the site-wide folders
// (<dir>/vmq35000/reports of every $XDG_DATA_DIRS entry) and the user's
// own ($XDG_DATA_HOME/vmq35000/reports), where the designer writes.
Settings default_settings(const std::filesystem::path& executable_dir);

// The system-wide settings files that exist, least important first.
std::vector<std::filesystem::path> system_config_files();
// $XDG_CONFIG_HOME/vmq35000/vmq35000.ini, else ~/.config/vmq35000/vmq35000.ini.
std::filesystem::path default_config_path();

// Applies the file's keys over `settings` (a UTF-8 byte order mark at its
// start is skipped). Throws SettingsError naming the file and line of an
// unknown section or key or a malformed line. A reports folder named here
// is the only one read and written.
void apply_ini(Settings& settings, std::istream& in, const std::string& source_name);

// The options every subcommand takes.
const std::vector<OptionDeclaration>& settings_options();

// Defaults, then the site's file, the other system-wide files, then the
// user's file (--config FILE in its place, or the default file when it
// exists), then the command line. Reads the password from its variable.
// Throws SettingsError for an [audit] section outside the site's file when
// the site's file has one.
Settings load_settings(const ParsedOptions& options, const std::filesystem::path& executable_dir);

// What the settings say, for the log: the password never appears.
std::string describe_settings(const Settings& settings);

}  // namespace app
