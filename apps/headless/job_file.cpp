/*
 * Turns a job file into command-line words and puts them where --job stood. expand_job_file walks
 * the arguments and has job_arguments read the file into --key=value words, noting on the way
 * whether the file names a module or a config. job_module is a separate step that holds an
 * existing module to one folder. Bad input ends in UsageError, which names the file and line when
 * a line is at fault.
 */
#include "apps/headless/job_file.h"

#include <fstream>

#include "apps/command_options.h"
#include "apps/ini_value.h"
#include "base/ascii_text.h"

namespace app {
namespace {

// A line break inside a line cannot occur: the file is read a line at a time.
std::string trim(std::string_view text) { return base::trim(text, " \t\r"); }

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
    // A UTF-8 byte order mark would otherwise stick to the first key or heading.
    if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
    if (line.find('\0') != std::string::npos) throw UsageError(where + ": a NUL byte in the line '" + line + "'");
    const std::string text = trim(line);
    if (text.empty() || text[0] == ';' || text[0] == '#') continue;
    if (text.front() == '[') {
      if (text != "[report]") throw UsageError(where + ": the only section of a job is [report]");
      continue;
    }
    // The first '=' splits, so "a = b=c" gives key "a" and leaves " b=c" to ini_value.
    const auto equals = text.find('=');
    if (equals == std::string::npos) throw UsageError(where + ": expected option = value");
    const std::string key = trim(text.substr(0, equals));
    if (key.empty() || key.starts_with("-")) throw UsageError(where + ": an option's name without dashes");
    // Words from a file are not expanded again, so a nested job would stay in the result as a
    // plain option.
    if (key == "job") throw UsageError(where + ": a job can not name another job");
    try {
      words.push_back("--" + key + "=" + ini_value(text.substr(equals + 1)));
    } catch (const IniValueError& error) {
      throw UsageError(where + ": " + error.what());
    }
  }
  // getline stops on a read error as it does at the end; unchecked, a half-read file would pass
  // for a whole one.
  if (in.bad()) throw UsageError("job file '" + file.string() + "' can not be read");
  return words;
}

namespace {

// The option a "--name=value" or "--name" word gives.
std::string option_name(const std::string& word) {
  if (!word.starts_with("--")) return {};
  // In "--name=value" the '=' is at 6, so 4 characters from position 2 give "name".
  return word.substr(2, word.find('=') == std::string::npos ? std::string::npos : word.find('=') - 2);
}

}  // namespace

std::vector<std::string> expand_job(const std::vector<std::string>& args) { return expand_job_file(args).words; }

ExpandedJob expand_job_file(const std::vector<std::string>& args) {
  ExpandedJob job;
  bool seen = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string file;
    if (args[i] == "--job") {
      if (i + 1 >= args.size()) throw UsageError("option '--job' needs a value (FILE)");
      file = args[++i];
    } else if (args[i].starts_with("--job=")) {
      file = args[i].substr(6);
    } else {
      job.words.push_back(args[i]);
      continue;
    }
    // Both spellings count, so "--job a --job=b" is refused.
    if (seen) throw UsageError("option '--job' given twice");
    seen = true;
    if (file.empty()) throw UsageError("--job needs a file name");
    const auto words = job_arguments(file);
    for (const auto& word : words) {
      const std::string name = option_name(word);
      // Set only by words from the file, not by a --module among the arguments.
      if (name == "module") job.names_module = true;
      if (name == "config") job.config = word.substr(word.find('=') + 1);
    }
    // Inserted in place, so the words keep their order relative to the arguments around them.
    job.words.insert(job.words.end(), words.begin(), words.end());
  }
  return job;
}

std::filesystem::path job_module(const std::filesystem::path& module, const std::filesystem::path& module_folder) {
  std::error_code error;
  // A path that does not exist goes back as given.
  if (!std::filesystem::exists(module, error)) return module;
  const auto file = std::filesystem::canonical(module, error);
  std::error_code folder_error;
  const auto folder = std::filesystem::canonical(module_folder, folder_error);
  // Both paths have their links resolved, and the file must lie directly in the folder: a
  // subfolder, or a link leading elsewhere, is refused.
  if (error || folder_error || file.parent_path() != folder)
    throw UsageError("um job carrega só o módulo instalado com o programa, na pasta '" + module_folder.string() +
                     "'; '" + module.string() +
                     "' fica fora dela (outro módulo se indica com --module na linha "
                     "de comando)");
  return file;
}

}  // namespace app
