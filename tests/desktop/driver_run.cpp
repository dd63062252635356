/*
 * Starts the built executable in a scratch directory with a fixed environment, writes the whole
 * script to its standard input and turns its output lines into JSON states. The first function
 * prepares the process and the second one does the talking, so the second also serves a process
 * started elsewhere. Status stays -1 unless the process ended normally, and `errors` then tells
 * why.
 */
#include "driver_run.h"

#include <QJsonDocument>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace desktop_test {

DriverRun run_driver(const std::vector<std::string>& script, const std::filesystem::path& reports_dir) {
  DriverRun result;
  // Removed on return, together with the settings, the PDF and the preview written below it.
  QTemporaryDir scratch;
  if (!scratch.isValid()) {
    result.errors = QStringLiteral("can not make a scratch directory");
    return result;
  }
  const QString config_home = scratch.filePath(QStringLiteral("config"));
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config_home);
  environment.insert(QStringLiteral("HOME"), scratch.path());
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  // Time zone and locale are fixed so that the machine's own settings don't change the output.
  environment.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));

  QProcess process;
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(scratch.path());
  process.start(QStringLiteral(VMQ35000_EXECUTABLE),
                {QStringLiteral("drive"), QStringLiteral("--db"), QStringLiteral(VMQ_SAMPLE_DB),
                 QStringLiteral("--reports"), QString::fromStdString(reports_dir.string()),
                 QStringLiteral("--print-pdf"), scratch.filePath(QStringLiteral("VMQ350.pdf")),
                 QStringLiteral("--preview-dir"), scratch.filePath(QStringLiteral("preview"))});
  return finish_script_run(process, script, std::move(result));
}

DriverRun finish_script_run(QProcess& process, const std::vector<std::string>& script, DriverRun result) {
  if (!process.waitForStarted(10000)) {
    result.errors = process.errorString();
    return result;
  }
  std::string input;
  for (const auto& line : script) input += line + '\n';
  process.write(input.data(), static_cast<qint64>(input.size()));
  // Closing the input gives the driver its end of file; without it a program reading to the end
  // would wait for more.
  process.closeWriteChannel();
  if (!process.waitForFinished(120000)) {
    process.kill();
    // Waits for the killed process to be gone before the QProcess can be destroyed.
    process.waitForFinished();
    result.errors = QStringLiteral("the script run did not finish");
    return result;
  }
  result.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.errors = QString::fromUtf8(process.readAllStandardError());
  for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
    if (line.trimmed().isEmpty()) continue;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
      result.errors += QStringLiteral("\nnot a state line: ") + QString::fromUtf8(line);
      // One unreadable line fails the run even with exit code 0, but the remaining lines are still
      // collected.
      result.status = -1;
      continue;
    }
    result.states.push_back(document.object());
  }
  return result;
}

}  // namespace desktop_test
