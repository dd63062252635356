/*
 * Starts the built program as a child process and gathers its exit status, standard output and
 * standard error. The public run functions differ only in the arguments and extras they prepare;
 * all of them end in launch, which gives the child its own scratch folder and an environment cut
 * off from the user's settings. Input and output pass through files in that folder, so large
 * output cannot block the child on a full pipe. The folder is deleted when launch returns, after
 * the results have been read into the HostRun.
 */
#include "run_host.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace apps_test {

std::vector<Json> HostRun::states() const {
  std::vector<Json> parsed;
  std::istringstream lines(out);
  std::string line;
  while (std::getline(lines, line))
    if (!line.empty()) parsed.push_back(parse_json(line));
  return parsed;
}

ScratchDir::ScratchDir() {
  // mkdtemp overwrites the XXXXXX in place, so the string must be writable and afterwards holds
  // the real path.
  std::string pattern = (std::filesystem::temp_directory_path() / "vmq-apps-test-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor, which
  // would end the test program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

namespace {

// Accepts both spellings, "--db x" and "--db=x"; a longer option such as "--dbname" does not
// match.
bool given(const std::vector<std::string>& args, const std::string& option) {
  for (const auto& arg : args)
    if (arg == option || arg.rfind(option + "=", 0) == 0) return true;
  return false;
}

// The user's folders and the system-wide ones point into the scratch
// folder, so no settings or report variants of the machine are read.
std::vector<std::string> child_environment(const std::filesystem::path& config_home) {
  std::vector<std::string> env;
  // The names include the '=', so "HOME=" does not match a variable that merely begins with HOME.
  // Inherited values are dropped first so that each name pushed below occurs once.
  const auto replaced = [](const std::string& item) {
    for (const char* name : {"XDG_CONFIG_HOME=", "XDG_CONFIG_DIRS=", "XDG_DATA_HOME=", "XDG_DATA_DIRS=",
                             "QT_QPA_PLATFORM=", "TZ=", "LC_ALL=", "HOME="})
      if (item.rfind(name, 0) == 0) return true;
    return false;
  };
  for (char** entry = environ; *entry != nullptr; ++entry)
    if (!replaced(*entry)) env.emplace_back(*entry);
  env.push_back("XDG_CONFIG_HOME=" + config_home.string());
  env.push_back("XDG_CONFIG_DIRS=" + (config_home / "system").string());
  env.push_back("XDG_DATA_HOME=" + (config_home / "data").string());
  env.push_back("XDG_DATA_DIRS=" + (config_home / "system-data").string());
  env.push_back("HOME=" + config_home.string());
  env.push_back("QT_QPA_PLATFORM=offscreen");
  env.push_back("TZ=UTC");
  env.push_back("LC_ALL=C.UTF-8");
  return env;
}

HostRun launch(std::vector<std::string> argv_text, const RunExtras& extras, const std::string& stdin_text,
               const std::filesystem::path& work_dir) {
  ScratchDir scratch;
  const auto in_path = scratch.path() / "stdin";
  const auto out_path = scratch.path() / "stdout";
  const auto err_path = scratch.path() / "stderr";
  const auto config_home = scratch.path() / "config";
  std::filesystem::create_directory(config_home);
  // The temporary stream closes at the end of this statement, so the whole script is on disk
  // before the child opens it.
  std::ofstream(in_path, std::ios::binary) << stdin_text;

  // These pointers refer into argv_text, which must not change until the fork; the same holds for
  // env and env_text below.
  std::vector<char*> argv;
  for (auto& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);
  auto env_text = child_environment(config_home);
  for (const auto& item : extras.environment) {
    const auto name = item.substr(0, item.find('=') + 1);
    // Removing the old entry first lets an extra such as "TZ=..." override the default set by
    // child_environment.
    std::erase_if(env_text, [&](const std::string& old) { return old.starts_with(name); });
    env_text.push_back(item);
  }
  std::vector<char*> env;
  for (auto& item : env_text) env.push_back(item.data());
  env.push_back(nullptr);
  const std::string dir = (work_dir.empty() ? scratch.path() : work_dir).string();

  int open_stdin[2] = {-1, -1};
  if (extras.stdin_stays_open && ::pipe(open_stdin) != 0) throw std::runtime_error("pipe failed");
  const pid_t child = ::fork();
  if (child < 0) throw std::runtime_error("fork failed");
  if (child == 0) {
    // The child must drop its copy of the write end, or its input would never reach end of file
    // even after the parent closes its own.
    if (open_stdin[1] >= 0) ::close(open_stdin[1]);
    const int in = extras.stdin_stays_open ? open_stdin[0] : ::open(in_path.c_str(), O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Statuses 126 (setup failed) and 127 (execve failed) appear in HostRun::status like the
    // program's own. _exit skips the exit handlers inherited from the test process.
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
        ::chdir(dir.c_str()) != 0)
      ::_exit(126);
    ::execve(argv[0], argv.data(), env.data());
    ::_exit(127);
  }
  if (open_stdin[0] >= 0) ::close(open_stdin[0]);
  // The callback runs to its end before the wait, with the child's open input still silent.
  if (extras.meanwhile) extras.meanwhile(child);
  // Closing the write end gives the child end of file; this must precede waitpid, or a child
  // reading its input could wait forever.
  if (open_stdin[1] >= 0) ::close(open_stdin[1]);
  int wait_status = 0;
  ::waitpid(child, &wait_status, 0);
  HostRun run;
  // A child killed by SIGTERM (15) gives 128 + 15 = 143.
  run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
  run.out = read_file(out_path);
  run.err = read_file(err_path);
  return run;
}

std::vector<std::string> host_arguments(const std::vector<std::string>& args, bool bundled_database = false) {
  std::vector<std::string> argv_text{VMQ35000_EXECUTABLE};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  // An empty command line and a leading --help are passed on without defaults.
  if (!args.empty() && args.front() != "--help") {
    if (!given(args, "--db") && !bundled_database) argv_text.insert(argv_text.end(), {"--db", VMQ_TEST_SAMPLE_DB});
    if (!given(args, "--reports")) argv_text.insert(argv_text.end(), {"--reports", VMQ_TEST_REPORTS_DIR});
  }
  return argv_text;
}

}  // namespace

HostRun run_host(const std::vector<std::string>& args, const std::string& stdin_text,
                 const std::filesystem::path& work_dir) {
  return launch(host_arguments(args), {}, stdin_text, work_dir);
}

HostRun run_host_with(const std::vector<std::string>& args, const RunExtras& extras,
                      const std::filesystem::path& work_dir) {
  return launch(host_arguments(args, extras.bundled_database), extras, extras.stdin_text, work_dir);
}

HostRun run_host_with_folders(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                              const std::string& stdin_text) {
  std::vector<std::string> argv_text{VMQ35000_EXECUTABLE};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  if (!given(args, "--db")) argv_text.insert(argv_text.end(), {"--db", VMQ_TEST_SAMPLE_DB});
  // launch takes its input from the separate argument, so the script is not placed in the extras.
  return launch(std::move(argv_text), RunExtras{environment, false, {}, {}, false}, stdin_text, {});
}

HostRun drive(const std::string& script, const std::vector<std::string>& extra_args) {
  std::vector<std::string> args{"drive"};
  args.insert(args.end(), extra_args.begin(), extra_args.end());
  return run_host(args, script);
}

std::map<std::string, std::string> server_dsn(const char* variable) {
  std::map<std::string, std::string> fields;
  const char* dsn = std::getenv(variable);
  if (dsn == nullptr) return fields;
  // Fields are split at whitespace, so a value cannot contain a space.
  std::istringstream words(dsn);
  for (std::string word; words >> word;) {
    const auto equals = word.find('=');
    // Only the first '=' separates: "password=a=b" stores "a=b". A repeated name keeps its last
    // value.
    if (equals != std::string::npos) fields[word.substr(0, equals)] = word.substr(equals + 1);
  }
  return fields;
}

}  // namespace apps_test
