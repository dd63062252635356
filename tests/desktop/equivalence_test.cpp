// The same scripted scenarios on the three hosts: once through the
// headless driver (the built executable, a process of its own), once
// through the desktop's real widgets and dialogs, and once through the web
// host's page in headless Chromium; every state line of each must describe
// the same model as the driver's, and the files saved must be the same.
//
// Compared as the driver writes them: module, screen (controls with their
// texts, flags and checks; the focused control; the selection strings),
// messages, base calls, searches and the last report run's parameters.
// Where the hosts legitimately show a thing differently, the line is
// brought to one form first (see reconcile()).
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>

#include "browser_run.h"
#include "desktop_fixture.h"
#include "desktop_script.h"
#include "dialog_answers.h"
#include "driver_run.h"

namespace {

QString json_text(const QJsonValue& value) {
  if (value.isObject()) return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
  if (value.isArray()) return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
  if (value.isUndefined()) return QStringLiteral("(absent)");
  return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// Every place where the two values differ, by path.
void differences(const QJsonValue& headless, const QJsonValue& other, const QString& path, QStringList& out) {
  if (headless.isObject() && other.isObject()) {
    const QJsonObject a = headless.toObject();
    const QJsonObject b = other.toObject();
    QStringList keys = a.keys();
    for (const QString& key : b.keys())
      if (!a.contains(key)) keys << key;
    for (const QString& key : keys) differences(a.value(key), b.value(key), path + '.' + key, out);
    return;
  }
  if (headless.isArray() && other.isArray() && headless.toArray().size() == other.toArray().size()) {
    const QJsonArray a = headless.toArray();
    const QJsonArray b = other.toArray();
    for (qsizetype i = 0; i < a.size(); ++i) differences(a.at(i), b.at(i), path + '[' + QString::number(i) + ']', out);
    return;
  }
  if (headless != other) out << path + ": headless " + json_text(headless) + ", other " + json_text(other);
}

std::string file_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The driver records the text a search would show for an empty list with
// every search; the desktop's and the page's lists show it only when they
// have no rows.
void drop_unshown_empty_texts(QJsonObject& state) {
  QJsonArray searches = state.value(QStringLiteral("searches")).toArray();
  for (auto search : searches) {
    QJsonObject object = search.toObject();
    if (!object.value(QStringLiteral("rows")).toArray().isEmpty())
      object.insert(QStringLiteral("empty_text"), QString());
    search = object;
  }
  state.insert(QStringLiteral("searches"), searches);
}

// Brings the two state lines to one form where the hosts legitimately show
// a thing differently.
void reconcile(QJsonObject& headless, QJsonObject& other) {
  drop_unshown_empty_texts(headless);
  drop_unshown_empty_texts(other);
}

// Every state line of `other` against the driver's.
QStringList state_differences(const std::vector<QJsonObject>& headless, const std::vector<QJsonObject>& other) {
  QStringList all;
  for (std::size_t i = 0; i < headless.size() && i < other.size(); ++i) {
    QJsonObject headless_state = headless[i];
    QJsonObject other_state = other[i];
    reconcile(headless_state, other_state);
    QStringList found;
    differences(headless_state, other_state, QStringLiteral("state"), found);
    if (!found.isEmpty()) all << QStringLiteral("state line %1:\n").arg(i + 1) + found.join('\n');
  }
  return all;
}

}  // namespace

class EquivalenceTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void cleanup();
  void cleanupTestCase();

  void same_model_state_data();
  void same_model_state();

 private:
  std::unique_ptr<desktop_test::ReportsCopy> reports_;
  std::unique_ptr<QTemporaryDir> printed_;
  std::unique_ptr<QTemporaryDir> saved_;
  std::unique_ptr<desktop_test::DesktopHost> host_;
  std::unique_ptr<desktop_test::DialogAnswers> answers_;
};

void EquivalenceTest::initTestCase() {
  reports_ = std::make_unique<desktop_test::ReportsCopy>();
  printed_ = std::make_unique<QTemporaryDir>();
  QVERIFY(printed_->isValid());
  saved_ = std::make_unique<QTemporaryDir>();
  QVERIFY(saved_->isValid());
  host_ = std::make_unique<desktop_test::DesktopHost>(reports_->dir());
  answers_ = std::make_unique<desktop_test::DialogAnswers>(printed_->path().toStdString());
  QVERIFY(QTest::qWaitForWindowExposed(&host_->window));
}

void EquivalenceTest::cleanup() {
  host_->close_screen();
  QTRY_VERIFY(!host_->screen_open());
  answers_->take_messages();
  answers_->take_searches();
  answers_->take_problems();
}

void EquivalenceTest::cleanupTestCase() {
  answers_.reset();
  host_.reset();
  printed_.reset();
  saved_.reset();
  reports_.reset();
}

void EquivalenceTest::same_model_state_data() {
  QTest::addColumn<QStringList>("script");
  QTest::newRow("branch code, leaving the panel") << QStringList{
      "open", "state", "type medFilial 2", "focus rbtTodosServico", "state", "type medFilial a001",
      "focus rbtTodosServico", "state", "type medFilial 9", "focus rbtTodosServico", "state", "type medFilial 0001",
      "focus rbtTodosServico", "state", "type medFilial \"\"", "focus rbtTodosServico", "state",
      // The name field is closed to the user.
      "type medFilial 2", "type edtFilial x", "state"};
  QTest::newRow("invalid start time, then Tab") << QStringList{
      "open",  "type medHoraIni 2400", "focus medHoraFim", "state", "type medHoraIni 08:30", "focus medHoraFim",
      "state", "type medHoraFim 2460", "focus medHoraIni", "state"};
  QTest::newRow("service list, two codes chosen") << QStringList{
      "open", "type medFilial 2", "click rbtListaServico", "state", "choose CLMN1,UTIN1", "click btpServico", "state",
      // Cancelling the list again keeps what was chosen.
      "choose cancel", "click btpServico", "state", "click rbtTodosServico", "state"};
  QTest::newRow("dates, times and print") << QStringList{
      "open",  "type depIni 01122026", "type depFin 31122026", "type medHoraIni 0800", "type medHoraFim 1800",
      "state", "click rbtListaDieta",  "choose EF01 NP01",     "click btpDieta",       "click sbtPrint",
      "state"};
  QTest::newRow("dates typed with separators, save as") << QStringList{
      "open", "type depIni 01/12/2026", "type depFin 15/12/2026", "type medHoraFim 06:00", "type medHoraIni 22:00",
      "state", "file " + saved_->filePath(QStringLiteral("mapa.csv")), "click sbtSalvarComo", "state",
      // No answer: the file dialog is cancelled and nothing runs.
      "click sbtSalvarComo", "state"};
  QTest::newRow("output refused without a period") << QStringList{
      "open", "click sbtPrint", "state", "type depIni 31122026", "type depFin 01122026", "click sbtPrint", "state"};
  QTest::newRow("close and reopen") << QStringList{
      "open", "type medFilial 2", "type medHoraIni 0800", "state", "close", "state", "open", "state",
      // A second request brings the minimized screen back as it was.
      "type medHoraFim 1200", "minimize", "state", "open", "state", "maximize", "state"};
  // Qt hands the focus on while it hides a minimized window's widgets; the
  // model must not see that as the user leaving the field.
  QTest::newRow("minimizing moves no focus")
      << QStringList{"open", "type medHoraFim 2400", "minimize", "state", "open", "state", "focus medHoraIni", "state"};
}

void EquivalenceTest::same_model_state() {
  QFETCH(QStringList, script);
  std::vector<std::string> lines;
  for (const QString& line : script) lines.push_back(line.toStdString());

  const desktop_test::DriverRun headless = desktop_test::run_driver(lines, reports_->dir());
  QVERIFY2(headless.status == 0, qPrintable(headless.errors));
  // Both hosts save to the names the script answers; the desktop's file
  // dialog would ask before overwriting what the headless run wrote.
  std::vector<std::filesystem::path> saved;
  for (const auto& line : lines)
    if (line.rfind("file /", 0) == 0) saved.emplace_back(line.substr(5));
  for (const auto& file : saved) {
    QVERIFY2(std::filesystem::exists(file), file.c_str());
    std::filesystem::remove(file);
  }

  desktop_test::DesktopScript desktop(*host_, *answers_);
  for (const auto& line : lines) {
    try {
      desktop.run(line);
    } catch (const std::exception& error) {
      QFAIL(error.what());
    }
  }
  for (const auto& file : saved) QVERIFY2(std::filesystem::exists(file), file.c_str());

  QCOMPARE(desktop.states().size(), headless.states.size());
  const QStringList desktop_found = state_differences(headless.states, desktop.states());
  QVERIFY2(desktop_found.isEmpty(), qPrintable(QStringLiteral("desktop, ") + desktop_found.join('\n')));

  // The browser: a minimized or maximized window has no counterpart in a
  // page, so a script that uses one is the desktop's alone.
  if (!desktop_test::browser_can_play(lines)) return;
  std::map<std::filesystem::path, std::string> saved_bytes;
  for (const auto& file : saved) {
    saved_bytes[file] = file_bytes(file);
    std::filesystem::remove(file);
  }
  const desktop_test::DriverRun browser = desktop_test::run_browser(lines, reports_->dir());
  QVERIFY2(browser.status == 0, qPrintable(browser.errors));
  QCOMPARE(browser.states.size(), headless.states.size());
  const QStringList browser_found = state_differences(headless.states, browser.states);
  QVERIFY2(browser_found.isEmpty(), qPrintable(QStringLiteral("browser, ") + browser_found.join('\n')));
  for (const auto& [file, bytes] : saved_bytes) {
    QVERIFY2(std::filesystem::exists(file), file.c_str());
    QVERIFY2(file_bytes(file) == bytes, qPrintable(QStringLiteral("the browser's ") + file.c_str() +
                                                   QStringLiteral(" differs from the driver's")));
  }
}

QTEST_MAIN(EquivalenceTest)
#include "equivalence_test.moc"
