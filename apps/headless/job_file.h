#pragma once
// A scheduled run's job: an INI file whose keys are the report's options
// ("from = tomorrow", "variant = Etiquetas de administração", "print ="),
// so a job runs exactly as the same options typed on the command line.
#include <filesystem>
#include <string>
#include <vector>

namespace app {

// The job's keys as "--key=value" words, in the file's order; a value is
// read as in a settings file (quotes, inline comments: apps/ini_value.h).
// Throws UsageError naming the file and line of a malformed line, a section
// other than [report], a key "job" (jobs do not nest) or a file it can not
// read.
std::vector<std::string> job_arguments(const std::filesystem::path& file);

struct ExpandedJob {
  std::vector<std::string> words;
  bool names_module{false};  // the job has a `module`
  std::string config;        // the settings file the job's `config` names, if any
  // Whether the module of these settings is the job's: its own `module`, or
  // one the settings file of its `config` names (`named_by`:
  // Settings::module_named_by).
  bool gives_module(const std::string& named_by) const {
    return names_module || (!config.empty() && named_by.starts_with(config + ":"));
  }
};

// The command line with "--job FILE" (or "--job=FILE") replaced by the
// job's options; unchanged without --job. An option both in the job and on
// the command line is then refused as given twice.
ExpandedJob expand_job_file(const std::vector<std::string>& args);
std::vector<std::string> expand_job(const std::vector<std::string>& args);

// The module a job may load: only one in `module_folder`, the folder of
// the module installed with the program (or built with it), so that no
// library a job file names runs its code; another module is named with
// --module on the command line. Returns the file to load, resolved, so the
// file checked is the file loaded; throws UsageError otherwise. A module
// that does not exist is left to the loader to report.
std::filesystem::path job_module(const std::filesystem::path& module, const std::filesystem::path& module_folder);

}  // namespace app
