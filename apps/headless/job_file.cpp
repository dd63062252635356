#include "apps/headless/job_file.h"

#include <fstream>

#include "apps/command_options.h"

namespace app {
namespace {

std::string trim(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::vector<std::string> job_arguments(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw UsageError("job file '" + file.string() + "' can not be read");
  std::vector<std::string> words;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::string where = "job file " + file.string() + ":" + std::to_string(number);
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    if (line.find('\0') != std::string::npos) throw UsageError(where + ": a NUL byte in the line '" + line + "'");
    const std::string text = trim(line);
    if (text.empty() || text[0] == ';' || text[0] == '#') continue;
    if (text.front() == '[') {
      if (text != "[report]") throw UsageError(where + ": the only section of a job is [report]");
      continue;
    }
    const auto equals = text.find('=');
    if (equals == std::string::npos) throw UsageError(where + ": expected option = value");
    const std::string key = trim(text.substr(0, equals));
    if (key.empty() || key.starts_with("-")) throw UsageError(where + ": an option's name without dashes");
    if (key == "job") throw UsageError(where + ": a job can not name another job");
    words.push_back("--" + key + "=" + trim(text.substr(equals + 1)));
  }
  if (in.bad()) throw UsageError("job file '" + file.string() + "' can not be read");
  return words;
}

std::vector<std::string> expand_job(const std::vector<std::string>& args) {
  std::vector<std::string> expanded;
  bool seen = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string file;
    if (args[i] == "--job") {
      if (i + 1 >= args.size()) throw UsageError("option '--job' needs a value (FILE)");
      file = args[++i];
    } else if (args[i].starts_with("--job=")) {
      file = args[i].substr(6);
    } else {
      expanded.push_back(args[i]);
      continue;
    }
    if (seen) throw UsageError("option '--job' given twice");
    seen = true;
    if (file.empty()) throw UsageError("--job needs a file name");
    const auto words = job_arguments(file);
    expanded.insert(expanded.end(), words.begin(), words.end());
  }
  return expanded;
}

}  // namespace app
