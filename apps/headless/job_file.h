#pragma once
// A scheduled run's job: an INI file whose keys are the report's options
// ("from = tomorrow", "variant = Etiquetas de administração", "print ="),
// so a job runs exactly as the same options typed on the command line.
#include <filesystem>
#include <string>
#include <vector>

namespace app {

// The job's keys as "--key=value" words, in the file's order. Throws
// UsageError naming the file and line of a malformed line, a section other
// than [report], a key "job" (jobs do not nest) or a file it can not read.
std::vector<std::string> job_arguments(const std::filesystem::path& file);

// The command line with "--job FILE" (or "--job=FILE") replaced by the
// job's options; unchanged without --job. An option both in the job and on
// the command line is then refused as given twice.
std::vector<std::string> expand_job(const std::vector<std::string>& args);

}  // namespace app
