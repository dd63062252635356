/*
 * Builds the settings of a run in layers, where a later one overwrites single keys of those
 * before: defaults, the site's file, the other system files, the user's file or the one named by
 * --config, then the command line. load_settings sets the order. Files go through apply_ini and
 * options through kOptionKeys, and both end in set_key, so a value meets the same checks whatever
 * its source. What depends on the merged result comes last: the password, the sample database and
 * the output paths.
 */
#include "apps/settings.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

#include "apps/ini_value.h"
#include "apps/install_layout.h"
#include "apps/system_paths.h"
#include "apps/xdg_dirs.h"
#include "base/ascii_text.h"
#include "host/fw/messages.h"

namespace app {

// Messages quote raw values from files and the command line, so the text goes through EchoText, as
// in ModuleError.
SettingsError::SettingsError(const std::string& message) : std::runtime_error(host::EchoText(message)) {}

namespace {

using base::trim;

// The words must match exactly: "True" or an empty value is refused.
bool parse_bool(const std::string& value, const std::string& where) {
  if (value == "1" || value == "true" || value == "yes" || value == "on") return true;
  if (value == "0" || value == "false" || value == "no" || value == "off") return false;
  throw SettingsError(where + ": expected 0 or 1, got '" + value + "'");
}

// A whole number from `low` to `high`, or an error saying what it must be.
int parse_whole(const std::string& value, const std::string& where, int low, int high, const std::string& what) {
  // Starting below the range is what refuses an empty value: stoi throws, used and the size are
  // then both 0, and only number < low is left to catch it.
  int number = low - 1;
  std::size_t used = 0;
  try {
    number = std::stoi(value, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // The number must take up the whole text: "80x" reads as 80 with used 2 of 3 characters and is
  // refused.
  if (used != value.size() || number < low || number > high)
    throw SettingsError(where + ": '" + value + "' is not " + what);
  return number;
}

// Names separated by commas or blanks; the file's list replaces the one
// before.
std::vector<std::string> name_list(const std::string& value) {
  std::vector<std::string> names;
  std::string name;
  // The added comma closes the last name: "a, b" gives a and b, since the empty piece between
  // comma and blank is skipped. An empty value gives an empty list, which clears an earlier one.
  for (const char c : value + ",") {
    if (c == ',' || c == ' ' || c == '\t') {
      if (!name.empty()) names.push_back(std::exchange(name, {}));
    } else {
      name += c;
    }
  }
  return names;
}

// 0 is allowed and stands for no port given: describe_settings then leaves it out.
int parse_port(const std::string& value, const std::string& where) {
  return parse_whole(value, where, 0, 65535, "a port number");
}

// Whole seconds, 0 (wait as long as the engine does) to an hour.
int parse_seconds(const std::string& value, const std::string& where) {
  return parse_whole(value, where, 0, 3600, "a number of seconds from 0 to 3600");
}

void set_web_key(WebSettings& web, const std::string& key, const std::string& value, const std::string& where) {
  if (key == "listen") {
    // The last colon is the one that splits, so an address with colons of its own keeps them. In
    // "localhost:8350" it is at 9 and the port is the text from 10. A colon at 0 would mean an
    // empty address.
    const auto colon = value.rfind(':');
    if (colon == std::string::npos || colon == 0)
      throw SettingsError(where + ": listen must be ADDRESS:PORT, got '" + value + "'");
    // Called for its check only: the result is dropped and the text is stored whole. Unlike the
    // database port, 0 is refused.
    parse_whole(value.substr(colon + 1), where, 1, 65535, "a port number from 1 to 65535");
    web.listen = value;
  } else if (key == "tls_certificate") {
    web.tls_certificate = value;
  } else if (key == "tls_key") {
    web.tls_key = value;
  } else if (key == "idle_minutes") {
    web.idle_minutes = parse_whole(value, where, 1, 24 * 60, "a number of minutes from 1 to 1440");
  } else if (key == "max_sessions") {
    web.max_sessions = parse_whole(value, where, 1, 10000, "a number of sessions from 1 to 10000");
  } else if (key == "report_workers") {
    web.report_workers = parse_whole(value, where, 1, 256, "a number of workers from 1 to 256");
  } else if (key == "behind_proxy") {
    web.behind_proxy = parse_bool(value, where);
  } else {
    throw SettingsError(where + ": unknown key '" + key + "' in [web]");
  }
}

// One key of one section; the same table serves the file and, through
// their option names, the command line.
void set_key(Settings& settings, const std::string& section, const std::string& key, const std::string& value,
             const std::string& where) {
  auto& db = settings.database;
  auto& reports = settings.reports;
  if (section == "database") {
    if (key == "engine") {
      if (value != "sqlite" && value != "postgresql" && value != "firebird" && value != "odbc")
        throw SettingsError(where + ": engine must be sqlite, postgresql, firebird or odbc, got '" + value + "'");
      db.engine = value;
    } else if (key == "database") {
      db.database = value;
    } else if (key == "host") {
      db.host = value;
    } else if (key == "port") {
      db.port = parse_port(value, where);
    } else if (key == "user") {
      db.user = value;
    } else if (key == "connect_timeout") {
      db.connect_timeout = parse_seconds(value, where);
    } else if (key == "statement_timeout") {
      db.statement_timeout = parse_whole(value, where, 0, 86400, "a number of seconds from 0 to 86400");
    } else if (key == "idle_in_transaction_timeout") {
      db.idle_in_transaction_timeout = parse_whole(value, where, 0, 86400, "a number of seconds from 0 to 86400");
    } else if (key == "keepalive_idle") {
      db.keepalive_idle = parse_seconds(value, where);
    } else if (key == "keepalive_interval") {
      db.keepalive_interval = parse_whole(value, where, 1, 3600, "a number of seconds from 1 to 3600");
    } else if (key == "keepalive_count") {
      db.keepalive_count = parse_whole(value, where, 1, 100, "a number of probes from 1 to 100");
    } else if (key == "password_env") {
      settings.password_env = value;
    } else if (key == "allowed_procedures") {
      db.allowed_procedures = name_list(value);
    } else if (key == "allowed_functions") {
      db.allowed_functions = name_list(value);
    } else if (key == "password") {
      throw SettingsError(where +
                          ": passwords are not kept in the settings; put the password in an environment "
                          "variable and name it with password_env");
    } else {
      throw SettingsError(where + ": unknown key '" + key + "' in [database]");
    }
  } else if (section == "session") {
    if (key == "branch") {
      settings.branch = value;
    } else if (key == "operator") {
      settings.operator_code = value;
    } else if (key == "bound_to_branch") {
      settings.bound_to_branch = parse_bool(value, where);
    } else {
      throw SettingsError(where + ": unknown key '" + key + "' in [session]");
    }
  } else if (section == "reports") {
    if (key == "dir") {
      // A folder named on purpose is the only one: read and written.
      reports.reports_dir = value;
      // default_settings filled these two and no later layer fills them again, so a dir given in
      // any file or option removes them for the whole run.
      reports.site_reports_dirs.clear();
      reports.user_reports_dir.clear();
    } else if (key == "printer") {
      reports.printer = value;
    } else if (key == "print_pdf") {
      reports.print_pdf = value;
    } else if (key == "preview_dir") {
      reports.preview_dir = value;
    } else {
      throw SettingsError(where + ": unknown key '" + key + "' in [reports]");
    }
  } else if (section == "labels") {
    // Printed on every administration label: who answers for the kitchen.
    if (key == "responsible") {
      reports.label_responsible = value;
    } else if (key == "registration") {
      reports.label_registration = value;
    } else if (key == "pharmacist") {
      reports.label_pharmacist = value;
    } else if (key == "pharmacist_registration") {
      reports.label_pharmacist_registration = value;
    } else if (key == "print_cut_labels") {
      reports.print_cut_labels = parse_bool(value, where);
    } else if (key == "lead_minutes") {
      reports.label_lead_minutes = parse_whole(value, where, 0, 24 * 60, "a number of minutes from 0 to 1440");
    } else {
      throw SettingsError(where + ": unknown key '" + key + "' in [labels]");
    }
  } else if (section == "module") {
    if (key == "path") {
      settings.module_path = value;
      // Remembers which line or option named the module; main passes it to the job to learn
      // whether the path came from the job file.
      settings.module_named_by = where;
    } else {
      throw SettingsError(where + ": unknown key '" + key + "' in [module]");
    }
  } else if (section == "audit") {
    if (key == "file") {
      // An empty audit_file means there is no such file, so a blank value would silently drop one
      // named by an earlier layer.
      if (value.empty()) throw SettingsError(where + ": [audit] file needs a file name");
      settings.audit_file = value;
    } else {
      throw SettingsError(where + ": unknown key '" + key + "' in [audit]");
    }
  } else if (section == "web") {
    set_web_key(settings.web, key, value, where);
  } else {
    // apply_ini already refuses an unknown section at its header, so a new section has to be added
    // to both lists.
    throw SettingsError(where + ": unknown section [" + section + "]");
  }
}

// Ties a command-line option to the section and key it sets, so that set_key needs no knowledge of
// option names.
struct OptionKey {
  const char* option;
  const char* section;
  const char* key;
};

// Each option here is also declared in settings_options. "config" is declared there only, because
// it chooses a file and sets no key.
constexpr OptionKey kOptionKeys[] = {
    {"engine", "database", "engine"},
    {"db", "database", "database"},
    {"host", "database", "host"},
    {"port", "database", "port"},
    {"user", "database", "user"},
    {"password-env", "database", "password_env"},
    {"connect-timeout", "database", "connect_timeout"},
    {"branch", "session", "branch"},
    {"operator", "session", "operator"},
    {"bound-to-branch", "session", "bound_to_branch"},
    {"reports", "reports", "dir"},
    {"printer", "reports", "printer"},
    {"print-pdf", "reports", "print_pdf"},
    {"preview-dir", "reports", "preview_dir"},
    {"module", "module", "path"},
    {"listen", "web", "listen"},
};

// The spelling is compared first because equivalent() gives false for paths that do not exist;
// equivalent() in turn finds one place reached by two names, such as through a link. load_settings
// uses this for files too.
bool same_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ignored;
  return a.lexically_normal() == b.lexically_normal() || std::filesystem::equivalent(a, b, ignored);
}

// Both names are relative and get joined to an XDG folder, so system and user files have the same
// name below their folders.
constexpr const char* kConfigName = "vmq35000/vmq35000.ini";
constexpr const char* kReportsName = "vmq35000/reports";

// The path also becomes the source name, so errors read FILE:LINE. A file enters config_files only
// once it was read to the end without an error.
void read_ini_file(Settings& settings, const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw SettingsError("can not read settings file '" + file.string() + "'");
  apply_ini(settings, in, file.string());
  settings.config_files.push_back(file);
}

}  // namespace

Settings default_settings(const std::filesystem::path& executable_dir) {
  Settings settings;
  const ShippedFiles shipped = shipped_files(executable_dir);
  settings.database.engine = "sqlite";
  // set_key has no key for this, so neither a file nor an option can change it.
  settings.database.read_only = true;
  settings.database.database = shipped.sample_database.string();
  settings.module_path = shipped.module;
  auto& reports = settings.reports;
  reports.reports_dir = shipped.reports_dir;
  // The data folders of XDG_DATA_DIRS hold installations as well as site
  // folders: /usr/share/vmq35000 is the package's. An installation's
  // definitions (its folder ships the sample database) are no site variants:
  // read as such, another installed copy would stand in for this one's own.
  const auto is_installation = [](const std::filesystem::path& dir) {
    std::error_code ignored;
    return std::filesystem::exists(dir / "vmq35000" / "sample.db", ignored);
  };
  // Walked from the back, so the folder listed first is stored last: with a and b listed, b goes
  // in before a. The installation's own reports folder is left out, as reports_dir already holds
  // it.
  const auto site = xdg::data_dirs();
  for (auto dir = site.rbegin(); dir != site.rend(); ++dir)
    if (const auto folder = *dir / kReportsName; !same_folder(folder, reports.reports_dir) && !is_installation(*dir))
      reports.site_reports_dirs.push_back(folder);
  // Without a data home the user folder stays empty; joining the name to an empty path would give
  // one relative to the working directory.
  if (const auto home = xdg::data_home(); !home.empty()) reports.user_reports_dir = home / kReportsName;
  return settings;
}

// Returns the files in the order they are to be read: the folder listed first comes last, so its
// keys win. Missing files are left out without an error.
std::vector<std::filesystem::path> system_config_files() {
  std::vector<std::filesystem::path> files;
  const auto dirs = xdg::config_dirs();
  std::error_code ignored;
  for (auto dir = dirs.rbegin(); dir != dirs.rend(); ++dir)
    if (const auto file = *dir / kConfigName; std::filesystem::is_regular_file(file, ignored)) files.push_back(file);
  return files;
}

// Empty when there is no config home, which load_settings tests before it looks for the file.
std::filesystem::path default_config_path() {
  const auto home = xdg::config_home();
  return home.empty() ? home : home / kConfigName;
}

// Keys take effect line by line, so when a bad line throws, those above it are already set and the
// settings should be dropped. The section starts empty for each file and does not carry over from
// the one before.
void apply_ini(Settings& settings, std::istream& in, const std::string& source_name) {
  std::string line;
  std::string section;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = source_name + ":" + std::to_string(number);
    // Editors on other systems start UTF-8 files with a byte order mark.
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    // No name or path can hold one: the system would read the value only up
    // to it, and a message quoting it would end there.
    if (line.find('\0') != std::string::npos) throw SettingsError(where + ": a NUL byte in the line '" + line + "'");
    const std::string text = trim(line);
    // A comment mark counts here only as the first character of the line; the text after the
    // equals sign is left to ini_value.
    if (text.empty() || text[0] == ';' || text[0] == '#') continue;
    if (text.front() == '[') {
      // The shortest header is three characters, as in "[a]". A blank name, "[ ]", passes here and
      // is refused below as an unknown section.
      if (text.back() != ']' || text.size() < 3) throw SettingsError(where + ": malformed section header");
      section = trim(text.substr(1, text.size() - 2));
      // Checked at the header, so a misspelled section is reported even when it holds no keys.
      if (section != "database" && section != "session" && section != "reports" && section != "labels" &&
          section != "module" && section != "audit" && section != "web")
        throw SettingsError(where + ": unknown section [" + section + "]");
      // Where records go is the site's to say: a user's file can not send
      // them elsewhere or stop the file the site keeps.
      if (section == "audit") {
        // The lock is set only after the site's file was read, so that file may open the section
        // itself, even twice. In a later file the header alone is refused, with or without keys
        // below it.
        if (settings.audit_locked)
          throw SettingsError(where + ": [audit] is set by the site in " + settings.audit_source +
                              " and can not be changed here");
        // Set by the header, not by a key: an empty [audit] section in the site's file is enough
        // for load_settings to lock it.
        settings.audit_source = source_name;
      }
      continue;
    }
    // Splits at the first equals sign, so a value may contain more of them: "database = a=b" keeps
    // "a=b" on the value's side.
    const auto equals = text.find('=');
    if (equals == std::string::npos) throw SettingsError(where + ": expected key = value");
    if (section.empty()) throw SettingsError(where + ": key outside a section");
    std::string value;
    try {
      value = ini_value(text.substr(equals + 1));
    } catch (const IniValueError& error) {
      throw SettingsError(where + ": " + error.what());
    }
    set_key(settings, section, trim(text.substr(0, equals)), value, where);
  }
}

// Built on the first call and kept, so the reference stays valid; main copies the list before
// adding to it. The defaults named in the help are plain text and must be changed along with the
// code that sets them.
const std::vector<OptionDeclaration>& settings_options() {
  static const std::vector<OptionDeclaration> declarations{
      {"config", Arity::Required, "FILE",
       "settings file read in place of the user's (default ~/.config/vmq35000/vmq35000.ini)"},
      {"db", Arity::Required, "FILE",
       "database (a file for sqlite, default the bundled sample; name or DSN otherwise)"},
      {"engine", Arity::Required, "NAME", "sqlite (default), postgresql, firebird or odbc"},
      {"host", Arity::Required, "HOST", "database server"},
      {"port", Arity::Required, "PORT", "database server port"},
      {"user", Arity::Required, "USER", "database user"},
      {"password-env", Arity::Required, "VAR", "environment variable that holds the database password"},
      {"connect-timeout", Arity::Required, "SECONDS", "how long connecting to the database may take (default 10)"},
      {"reports", Arity::Required, "DIR",
       "the only folder of report definitions, read and written (default: bundled, site and user folders)"},
      {"branch", Arity::Required, "CODE", "session branch (default 0001)"},
      {"operator", Arity::Required, "CODE",
       "operator on a database file (default: the system account); a server's is its login"},
      {"bound-to-branch", Arity::Required, "0|1", "module bound to the session's branch (default 0)"},
      {"printer", Arity::Required, "NAME", "printer for print (default: a PDF file, see --print-pdf)"},
      {"print-pdf", Arity::Required, "FILE", "PDF written by print when no printer is set (default ./VMQ350.pdf)"},
      {"preview-dir", Arity::Required, "DIR", "directory of the preview's PNG pages (default ./VMQ350-preview)"},
      {"module", Arity::Required, "FILE", "the screen module (default: the one installed with the program)"},
      {"listen", Arity::Required, "ADDRESS:PORT", "where serve listens (default 127.0.0.1:8350)"},
  };
  return declarations;
}

Settings load_settings(const ParsedOptions& options, const std::filesystem::path& executable_dir) {
  Settings settings = default_settings(executable_dir);
  // Taken before a file can overwrite it; the return to sqlite and the sample test below both need
  // the shipped path.
  const std::string defaults_database = settings.database.database;

  const auto site = site_config_file();
  std::error_code ignored;
  if (std::filesystem::is_regular_file(site, ignored)) {
    read_ini_file(settings, site);
    // Has to stand between the site's file and the next one: sooner, the site's own [audit] would
    // be refused; later, another file could have set it first. Without that section in the site's
    // file, later files are free to set it.
    settings.audit_locked = !settings.audit_source.empty();
  }
  // The site's file may turn up again among these. Read twice, its [audit] header would meet the
  // lock it had set itself and stop the program.
  for (const auto& file : system_config_files())
    if (!same_folder(file, site)) read_ini_file(settings, file);
  // Replaces only the user's file; the site and system files above still apply. A file named here
  // must exist, while a missing default one is passed over.
  if (const auto given = options.get("config")) {
    const std::filesystem::path config = *given;
    if (config.empty()) throw SettingsError("--config needs a file name");
    if (!std::filesystem::exists(config)) throw SettingsError("settings file '" + config.string() + "' not found");
    read_ini_file(settings, config);
  } else if (const auto user = default_config_path(); !user.empty()) {
    if (std::filesystem::exists(user, ignored)) read_ini_file(settings, user);
  }

  // The engine as the files left it, to tell below whether the command line switched it to sqlite.
  const std::string file_engine = settings.database.engine;
  // Comes after all files, so an option wins over them. The option's name is passed as the place,
  // so an error reads "--port: ..." where a file's would give its line.
  for (const auto& entry : kOptionKeys)
    if (const auto value = options.get(entry.option))
      set_key(settings, entry.section, entry.key, *value, std::string("--") + entry.option);

  // The embedded engine has no login: a site file's password variable
  // (unset where the user works alone), and the server database it names,
  // are not this run's business.
  if (settings.database.engine == "sqlite" && file_engine != "sqlite" && !options.get("db"))
    settings.database.database = defaults_database;
  // Runs after the options because they can change both the engine and the variable's name. A
  // variable that is set but empty is accepted; only an unset one is an error, and not for sqlite.
  if (!settings.password_env.empty()) {
    const char* password = std::getenv(settings.password_env.c_str());
    if (password == nullptr && settings.database.engine == "sqlite") password = "";
    if (password == nullptr)
      throw SettingsError("the environment variable '" + settings.password_env + "' named by password_env is not set");
    settings.database.password = password;
  }
  // Giving --db turns this off even when it names the shipped file. When it is on, main replaces
  // the database path with that of a CalendarSample, except for serve.
  settings.bundled_sample = settings.database.engine == "sqlite" && !options.get("db") &&
                            same_folder(settings.database.database, defaults_database);
  // Covers a key that was never set as well as one set to nothing.
  if (settings.reports.print_pdf.empty()) settings.reports.print_pdf = "VMQ350.pdf";
  if (settings.reports.preview_dir.empty()) settings.reports.preview_dir = "VMQ350-preview";
  // Told to the user as where the output went, so made plain once.
  settings.reports.print_pdf = std::filesystem::absolute(settings.reports.print_pdf);
  // Resolved against the working directory of this moment, so a later change of directory does not
  // move the output.
  settings.reports.preview_dir = std::filesystem::absolute(settings.reports.preview_dir);
  return settings;
}

// Sums up the merged settings as text. For the password it gives the name of the variable, not the
// value.
std::string describe_settings(const Settings& settings) {
  std::ostringstream text;
  const auto& db = settings.database;
  text << "database: " << db.engine << " " << db.database;
  // The port is shown only along with a host, and 0 is left out: host "db" with port 0 reads "on
  // db".
  if (!db.host.empty()) text << " on " << db.host << (db.port != 0 ? ":" + std::to_string(db.port) : "");
  if (!db.user.empty()) text << " as " << db.user;
  if (!settings.password_env.empty()) text << " (password from $" << settings.password_env << ")";
  text << "\nsession: branch " << settings.branch << ", operator "
       << (settings.operator_code.empty() ? std::string("(the login's)") : settings.operator_code)
       << (settings.bound_to_branch ? ", bound to the branch" : "") << "\nreports:";
  for (const auto& dir : settings.reports.definition_dirs()) text << " " << dir.string();
  text << "\nvariants written to: " << settings.reports.variants_dir().string()
       << "\nmodule: " << settings.module_path.string() << "\naudit: the system journal"
       << (settings.audit_file.empty() ? "" : " and " + settings.audit_file.string())
       << (settings.audit_locked ? " (the site's, " + settings.audit_source + ")" : "") << "\nsettings files:";
  // Listed in the order they were read, so where two files set the same key, the later one in this
  // line decided it, before any option.
  for (const auto& file : settings.config_files) text << " " << file.string();
  text << "\n";
  return text.str();
}

}  // namespace app
