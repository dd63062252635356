// The program's own desktop entry on each database engine, as `vmq35000
// gui` runs it: the application object, then the connection, then the
// screen. The screen opens, the service search lists the branch's
// services from that engine, and Save As writes the CSV the batch run
// writes from the same filters.
//
//   desktop_engines_test ENGINE     sqlite, postgresql, firebird or odbc
//
// Exit status 77 (skipped) when the engine's test server is not named
// (tools/test_servers.sh) or no SQLite ODBC driver is registered.
#include <QApplication>
#include <QFileDialog>
#include <QProcess>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "apps/desktop/form_view.h"
#include "apps/desktop/main_window.h"
#include "apps/desktop/search_list_dialog.h"
#include "apps/desktop_entry.h"
#include "apps/settings.h"
#include "modal_answers.h"
#include "read_file.h"
#include "server_fixture.h"

namespace {

using test_support::read_file;

namespace fs = std::filesystem;

// Returned before any check has run, so a skip stays distinct from 1 (a check failed) and 2 (wrong
// usage).
constexpr int kSkipped = 77;
// The password reaches the batch process through this environment variable; its command line
// carries only the variable's name.
constexpr const char* kPasswordVariable = "VMQ_TEST_DESKTOP_PASSWORD";
// Both runs filter by these codes. The screen ticks whatever is listed here, but batch_csv passes
// only the front and back entries, so a third code would make the two CSVs differ.
const std::vector<QString> kServices = {QStringLiteral("UTI01"), QStringLiteral("CLM01")};

int failures = 0;

// Counts a failure and lets the run go on, so one run can report several. A caller that can't
// continue without the condition must return by itself, as use_the_screen does when no view
// appears.
void check(bool ok, const std::string& what) {
  if (ok) return;
  ++failures;
  std::cerr << "FAIL: " << what << "\n";
}

// Looks for a line that is exactly "[SQLite3]" in the list odbcinst prints. If the tool is absent
// or takes over 10 seconds the answer is false, which skips the test instead of failing it.
bool sqlite_odbc_driver_registered() {
  QProcess odbcinst;
  odbcinst.start(QStringLiteral("odbcinst"), {QStringLiteral("-q"), QStringLiteral("-d")});
  return odbcinst.waitForFinished(10000) && odbcinst.readAllStandardOutput().split('\n').contains("[SQLite3]");
}

// The connection of the engine under test; nullopt: skip.
std::optional<host::db::ConnectionSettings> connection_for(const std::string& engine) {
  host::db::ConnectionSettings settings{.engine = engine};
  if (engine == "sqlite") {
    settings.database = VMQ_SAMPLE_DB;
    settings.read_only = true;
    return settings;
  }
  if (engine == "odbc") {
    if (!sqlite_odbc_driver_registered()) return std::nullopt;
    // The driver name here has to be the one sqlite_odbc_driver_registered looks for, or the skip
    // would be decided on another driver.
    settings.database = std::string("DRIVER=SQLite3;Database=") + VMQ_SAMPLE_DB;
    return settings;
  }
  return host::db::testing::server_settings(engine);
}

// The same connection on the batch run's command line.
QStringList connection_options(const host::db::ConnectionSettings& db) {
  // Empty texts and a zero port are left out, so a file database gives just --engine and --db.
  // read_only has no option here and isn't passed on.
  QStringList options{QStringLiteral("--engine"), QString::fromStdString(db.engine), QStringLiteral("--db"),
                      QString::fromStdString(db.database)};
  if (!db.host.empty()) options << QStringLiteral("--host") << QString::fromStdString(db.host);
  if (db.port != 0) options << QStringLiteral("--port") << QString::number(db.port);
  if (!db.user.empty()) options << QStringLiteral("--user") << QString::fromStdString(db.user);
  if (!db.password.empty()) options << QStringLiteral("--password-env") << QString::fromLatin1(kPasswordVariable);
  return options;
}

// Without the user's or the machine's settings files.
QProcessEnvironment isolated_environment(const QTemporaryDir& scratch) {
  // Starting from the whole current environment keeps PATH and the password variable, so main must
  // set the password before the batch run. The two site folders are names this test never creates.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch.filePath(QStringLiteral("config")));
  environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), scratch.filePath(QStringLiteral("no-site")));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), scratch.filePath(QStringLiteral("data")));
  environment.insert(QStringLiteral("XDG_DATA_DIRS"), scratch.filePath(QStringLiteral("no-site-data")));
  return environment;
}

// Writes the reference CSV with the real executable. A process that can't start, runs past two
// minutes or exits non-zero gives false, after its error output is copied to the test's own.
bool batch_csv(const host::db::ConnectionSettings& db, const QTemporaryDir& scratch, const fs::path& out) {
  QProcess batch;
  batch.setProcessEnvironment(isolated_environment(scratch));
  // Branch, period and services must match what use_the_screen enters: 01/12/2026 here is typed
  // there as 01122026. Change both sides together, or the final comparison fails.
  batch.start(QStringLiteral(VMQ35000_EXECUTABLE),
              QStringList{QStringLiteral("report")} + connection_options(db) +
                  QStringList{QStringLiteral("--reports"), QStringLiteral(VMQ_REPORTS_DIR), QStringLiteral("--branch"),
                              QStringLiteral("0001"), QStringLiteral("--from"), QStringLiteral("01/12/2026"),
                              QStringLiteral("--to"), QStringLiteral("31/12/2026"), QStringLiteral("--services"),
                              kServices.front() + QLatin1Char(',') + kServices.back(), QStringLiteral("--out"),
                              QString::fromStdString(out.string())});
  if (!batch.waitForFinished(120000) || batch.exitCode() != 0) {
    std::cerr << "batch run: " << batch.readAllStandardError().toStdString() << "\n";
    return false;
  }
  return true;
}

// Null until the screen exists, so the caller polls it instead of asking once.
desktop::FormView* screen_view(desktop::MainWindow& window) {
  return dynamic_cast<desktop::FormView*>(window.findChild<QWidget*>(QStringLiteral("frmMapaEnteParen")));
}

// Replaces the field's content as a user would: click, wait for the focus, select all, type. The
// digits go in without separators, so "01122026" means 01/12/2026. Without the wait, the first
// keys could arrive before the field is ready for them.
void type_date(desktop::FormView& view, const std::string& name, const QString& digits) {
  QWidget* field = view.peer(name);
  QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(4, field->height() / 2));
  check(QTest::qWaitFor([field] { return field->hasFocus(); }), name + " took the focus");
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(field, digits);
}

// The user's afternoon, from the main window on.
void use_the_screen(desktop::MainWindow& window, const fs::path& saved, int& listed) {
  window.open_screen_action().trigger();
  desktop::FormView* view = nullptr;
  // The predicate stores each lookup in view, so when the wait succeeds the pointer is already
  // set.
  check(QTest::qWaitFor([&] { return (view = screen_view(window)) != nullptr; }), "the screen opened");
  if (view == nullptr) return;
  type_date(*view, "depIni", QStringLiteral("01122026"));
  type_date(*view, "depFin", QStringLiteral("31122026"));

  // The service search, its rows read from this engine.
  auto* lista = view->peer("rbtListaServico");
  // Clicked near the left edge because a Qt radio button reacts only on its indicator and text;
  // the centre of a wide one may lie past both.
  QTest::mouseClick(lista, Qt::LeftButton, {}, QPoint(4, lista->height() / 2));
  check(QTest::qWaitFor([&] { return view->peer("btpServico")->isEnabled(); }), "\"Lista\" enabled its search");
  bool chose = false;
  // The answer is registered before the click that opens the dialog, since a modal dialog can hold
  // the click call until it is closed.
  desktop_test::on_next_modal(
      [&](QWidget& modal) {
        auto* list = dynamic_cast<desktop::SearchListDialog*>(&modal);
        if (list == nullptr) return false;
        // Handed back to main, which checks after the desktop has ended that at least one row was
        // listed.
        listed = list->row_count();
        for (int row = 0; row < list->row_count(); ++row)
          if (std::find(kServices.begin(), kServices.end(), list->cell(row, 0)) != kServices.end())
            list->set_checked(row, true);
        // True only when exactly as many rows are ticked as there are codes. With one of the two
        // missing, one row is ticked, chose stays false and the wait below fails after 30 seconds.
        chose = list->checked_rows().size() == kServices.size();
        QTest::keyClick(&list->table(), Qt::Key_Return);
        return true;
      },
      30000);
  QTest::mouseClick(view->peer("btpServico"), Qt::LeftButton);
  // Also waits for the search dialog to be gone, so that the next modal answer meets the file
  // dialog and not this one.
  check(QTest::qWaitFor([&] { return chose && QApplication::activeModalWidget() == nullptr; }, 30000),
        "the search list offered and took both services");

  desktop_test::on_next_modal(
      [&](QWidget& modal) {
        auto* dialog = dynamic_cast<QFileDialog*>(&modal);
        if (dialog == nullptr) return false;
        dialog->selectNameFilter(dialog->nameFilters().at(2));  // CSV
        desktop_test::choose_file(*dialog, QString::fromStdString(saved.string()));
        // QFileDialog declares accept() protected; through the QDialog base it is public, and the
        // virtual call still runs the file dialog's own version.
        static_cast<QDialog*>(dialog)->accept();
        return true;
      },
      30000);
  QTest::mouseClick(view->peer("sbtSalvarComo"), Qt::LeftButton);
  // Only the file's presence is awaited here; main compares the content after the desktop has
  // ended.
  check(QTest::qWaitFor([&] { return fs::exists(saved); }, 60000), "Save As wrote " + saved.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: desktop_engines_test ENGINE\n";
    return 2;
  }
  const std::string engine = argv[1];
  const auto connection = connection_for(engine);
  if (!connection) {
    std::cerr << "skipped: "
              << (engine == "odbc" ? std::string("no SQLite3 ODBC driver")
                                   : host::db::testing::server_variable(engine) + " is not set")
              << "\n";
    return kSkipped;
  }
  const QTemporaryDir scratch;
  // The desktop runs inside this process, so the isolated folders must be set here too, before the
  // settings are built. Taking the values from isolated_environment gives both runs the same
  // folders.
  for (const char* variable : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS"})
    ::setenv(variable, isolated_environment(scratch).value(QString::fromLatin1(variable)).toLocal8Bit().constData(), 1);
  // Set before batch_csv, whose child process inherits it.
  if (!connection->password.empty()) ::setenv(kPasswordVariable, connection->password.c_str(), 1);

  app::Settings settings = app::default_settings(fs::path(VMQ35000_EXECUTABLE).parent_path());
  settings.database = *connection;
  // The same folder the batch run gets as --reports. The site and user folders are emptied so that
  // no other definitions are configured beside it.
  settings.reports.reports_dir = VMQ_REPORTS_DIR;
  settings.reports.site_reports_dirs.clear();
  settings.reports.user_reports_dir.clear();

  const fs::path from_batch = fs::path(scratch.path().toStdString()) / "batch.csv";
  check(batch_csv(*connection, scratch, from_batch), "the batch run wrote its CSV");
  const fs::path saved = fs::path(scratch.path().toStdString()) / "desktop.csv";
  int listed = 0;
  // The callback does the whole session and then quits the application, which lets run_desktop
  // return; the checks below need its results.
  const int status = app::run_desktop(settings, argc, argv, [&](desktop::MainWindow& window) {
    use_the_screen(window, saved, listed);
    window.close();
    QApplication::quit();
  });
  check(status == 0, "the desktop ended with status 0, not " + std::to_string(status));
  check(listed > 0, "the service search listed rows");
  const std::string expected = read_file(from_batch);
  // Asks for something after the first line break. "A;B\n" has its break at 3 and size 4, so 4 < 4
  // fails; "A;B\n1;2\n" gives 4 < 8 and passes. Otherwise two CSVs holding only a heading would
  // count as equal.
  check(expected.find('\n') != std::string::npos && expected.find('\n') + 1 < expected.size(),
        "the batch CSV has rows");
  check(read_file(saved) == expected, "the desktop's CSV equals the batch run's");
  if (failures == 0) std::cout << engine << ": passed\n";
  return failures == 0 ? 0 : 1;
}
