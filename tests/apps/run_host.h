#pragma once
// Runs the built vmq35000 as a user would, with a script on standard input,
// in a scratch directory of its own and without the user's settings file.
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "json_reader.h"
#include "read_file.h"

namespace apps_test {

struct HostRun {
  int status{-1};  // exit status; 128 + signal when killed
  std::string out;
  std::string err;
  // Every stdout line parsed as JSON (the driver's state lines).
  std::vector<Json> states() const;
};

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// `args` after the program name; --db, --reports and --module point at the
// build's sample database, the source tree's definitions and the built
// module unless given.
HostRun run_host(const std::vector<std::string>& args, const std::string& stdin_text = {},
                 const std::filesystem::path& work_dir = {});

// What run_host_with adds: variables to set ("NAME=value"; "NAME=" leaves
// one empty), a standard input that stays open (a user who types nothing),
// what to do with the child while it runs, and a script on its input
// (unless it stays open); `bundled_database` leaves --db out, so the
// program opens its own default, the bundled sample.
struct RunExtras {
  std::vector<std::string> environment;
  bool stdin_stays_open{false};
  std::function<void(int pid)> meanwhile;
  std::string stdin_text;
  bool bundled_database{false};
};

HostRun run_host_with(const std::vector<std::string>& args, const RunExtras& extras,
                      const std::filesystem::path& work_dir = {});

// As run_host, with `environment` entries ("NAME=VALUE") over the scratch
// ones and without a --reports default, so the program's own folders of
// definitions (bundled, XDG_DATA_DIRS, XDG_DATA_HOME) apply.
HostRun run_host_with_folders(const std::vector<std::string>& args, const std::vector<std::string>& environment,
                              const std::string& stdin_text = {});

// The driver on the sample database with default settings.
HostRun drive(const std::string& script, const std::vector<std::string>& extra_args = {});

using test_support::read_file;

// The fields of a test server's DSN ("host=... port=... dbname=... user=...
// password=...") in the environment variable `variable`; empty when unset.
std::map<std::string, std::string> server_dsn(const char* variable);

}  // namespace apps_test
