/*
 * Starts Node on the browser script runner with an environment and a scratch home of its own, then
 * hands the process and the script to finish_script_run, whose DriverRun is returned. run_browser
 * does not ask browser_can_play itself, so a caller has to do so first.
 */
#include "browser_run.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>

namespace desktop_test {

bool browser_can_play(const std::vector<std::string>& script) {
  return std::none_of(script.begin(), script.end(), [](const std::string& line) {
    return line == "minimize" || line == "maximize" || line == "close";
  });
}

DriverRun run_browser(const std::vector<std::string>& script, const std::filesystem::path& reports_dir) {
  DriverRun result;
  QTemporaryDir scratch;
  if (!scratch.isValid()) {
    result.errors = QStringLiteral("can not make a scratch directory");
    return result;
  }
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("HOME"), scratch.path());
  // A fixed time zone and locale keep the output from depending on the machine's settings.
  environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  environment.insert(QStringLiteral("VMQ35000_EXECUTABLE"), QStringLiteral(VMQ35000_EXECUTABLE));
  environment.insert(QStringLiteral("VMQ_SAMPLE_DB"), QStringLiteral(VMQ_SAMPLE_DB));
  environment.insert(QStringLiteral("VMQ_REPORTS_DIR"), QString::fromStdString(reports_dir.string()));

  // Declared after the scratch directory, so it is destroyed first, before its working directory
  // is removed.
  QProcess process;
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(scratch.path());
  process.start(QStringLiteral(VMQ_NODE), {QStringLiteral(VMQ_BROWSER_SCRIPT_RUNNER)});
  return finish_script_run(process, script, std::move(result));
}

}  // namespace desktop_test
