#pragma once
// The headless host's side of a comparison: the built executable's scripted
// driver, run as a separate process on the same sample database and report
// definitions, without the user's settings file.
#include <QJsonObject>
#include <QString>

#include <filesystem>
#include <string>
#include <vector>

class QProcess;

namespace desktop_test {

struct DriverRun {
  int status{-1};
  QString errors;                   // standard error
  std::vector<QJsonObject> states;  // one per `state` line of the script
};

DriverRun run_driver(const std::vector<std::string>& script, const std::filesystem::path& reports_dir);

// Feeds the started process the script, waits for it to end and reads its
// state lines (one JSON object a line) into `result`.
DriverRun finish_script_run(QProcess& process, const std::vector<std::string>& script, DriverRun result);

}  // namespace desktop_test
