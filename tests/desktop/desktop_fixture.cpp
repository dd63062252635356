/*
 * Runs the desktop's main window inside a test process, on an SQLite database and a fixed session,
 * and lets tests drive its screen. Building a DesktopHost prepares settings, connection and
 * session, then installs its dialog and report front ends in process-wide objects; destroying it
 * takes them out again, so hosts must not overlap. Lookups go from the window to the form's
 * window, its view and a control's widget, throwing when a link is missing. The input helpers send
 * mouse and key events to those widgets.
 */
#include "desktop_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>

#include "apps/desktop/desktop_application.h"
#include "apps/desktop/user_settings.h"
#include "host/db/data_module.h"
#include "host/fw/session.h"
#include "host/report/report_front_end.h"
#include "host/vcl/forms.h"
#include "module/cli_vmq35000.h"
#include "temp_folder.h"

namespace desktop_test {

// Works through the start_ member, so that it can finish before the window is built. Members are
// initialised in the order the class declares them, so start_ must stay declared ahead of window.
DesktopHost::ModelStart::ModelStart(const std::filesystem::path& reports_dir, const std::filesystem::path& database) {
  // The user's own settings stay out of the tests (and theirs out of his),
  // and each test process keeps its own: several run at once, and one's
  // last Save As folder must not become another's.
  QStandardPaths::setTestModeEnabled(true);
  // Static, so every host in the process shares one folder, which is removed when the process
  // ends.
  static const QTemporaryDir user_settings;
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, user_settings.path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, user_settings.path());
  if (auto* application = qobject_cast<QApplication*>(QCoreApplication::instance()))
    desktop::prepare_application(*application);
  host::db::ConnectionSettings settings;
  settings.engine = "sqlite";
  settings.database = database.string();
  host::db::dtmDBGeral().Connect(settings);
  host::SetSession({"0001", "Hospital Central", false, "ADMIN", "ADMIN"});
  host::report::ReportSettings report_settings;
  report_settings.reports_dir = reports_dir;
  host::report::SetReportSettings(report_settings);
}

DesktopHost::DesktopHost(const std::filesystem::path& reports_dir, const std::filesystem::path& database)
    : start_(reports_dir, database), window([] { IniProc(); }), dialogs(&window), reports(&window) {
  vcl::Application().SetFrontEnd(&dialogs);
  host::report::SetReportFrontEnd(&reports);
  window.resize(900, 640);
  window.show();
  window.activateWindow();
}

// Forms go first, while the front ends and the connection are still in place. The global pointers
// are then cleared, because dialogs and reports are destroyed right after this body.
DesktopHost::~DesktopHost() {
  auto& application = vcl::Application();
  for (vcl::TForm* form : application.Forms()) application.DestroyComponent(*form);
  application.SetFrontEnd(nullptr);
  host::report::SetReportFrontEnd(nullptr);
  host::db::dtmDBGeral().Disconnect();
}

void DesktopHost::open_screen() { window.open_screen_action().trigger(); }

// Reads the module's own flag, not the window, so it tells whether the form exists in the
// program's model.
bool DesktopHost::screen_open() const { return Cli_Vmq35000::boStCriado; }

// Does nothing when no screen is open. Events are processed once after closing; a test that needs
// the form gone should still poll screen_open().
void DesktopHost::close_screen() {
  if (!screen_open()) return;
  screen_window().close();
  QApplication::processEvents();
}

Cli_Vmq35000::TfrmMapaEnteParen& DesktopHost::screen() const {
  if (!screen_open()) throw std::logic_error("the screen is not open");
  return *Cli_Vmq35000::frmMapaEnteParen;
}

desktop::FormWindow& DesktopHost::screen_window() const {
  desktop::FormWindow* found = window.window_of(screen());
  if (found == nullptr) throw std::logic_error("the screen has no window");
  return *found;
}

desktop::FormView& DesktopHost::view() const { return screen_window().view(); }

QWidget& DesktopHost::peer(const std::string& control_name) const {
  QWidget* found = view().peer(control_name);
  if (found == nullptr) throw std::logic_error("no peer for " + control_name);
  return *found;
}

void forget_report_choice() { desktop::user_settings().remove(QStringLiteral("ultimo_relatorio")); }

std::string active_control(const DesktopHost& host) {
  const vcl::TWinControl* active = host.screen().ActiveControl();
  return active == nullptr ? std::string{} : active->Name();
}

// Waits on the model's active control, not on Qt's focus, so the click must have reached the form
// before a test goes on.
void focus_peer(DesktopHost& host, const std::string& name) {
  QWidget& widget = host.peer(name);
  QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(4, widget.height() / 2));
  QTRY_COMPARE(active_control(host), name);
}

void type_into(DesktopHost& host, const std::string& name, const QString& keys) {
  focus_peer(host, name);
  QWidget& widget = host.peer(name);
  QTest::keyClick(&widget, Qt::Key_A, Qt::ControlModifier);  // the whole field is replaced
  QTest::keyClicks(&widget, keys);
}

// Activation can come back late after a dialog closes, hence the wait. Keys go to the focused
// widget, or to the window when none has the focus.
void press_keys(DesktopHost& host, const QKeySequence& keys) {
  if (!QTest::qWaitFor([&host] { return QApplication::activeWindow() == &host.window; }))
    QFAIL("the main window never became active again");
  QWidget* target = QApplication::focusWidget();
  QTest::keySequence(target != nullptr ? target : &host.window, keys);
}

// Returns at once with an empty text that is filled when the box appears. The text is shared
// because the registered answer outlives this call.
std::shared_ptr<QString> answer_message() {
  auto text = std::make_shared<QString>();
  on_next_modal([text](QWidget& modal) {
    auto* box = dynamic_cast<QMessageBox*>(&modal);
    if (box == nullptr) return false;
    *text = box->text();
    box->button(QMessageBox::Ok)->click();
    return true;
  });
  return text;
}

ReportsCopy::ReportsCopy() {
  dir_ = test_support::make_temp_folder("vmq-desktop-reports-");
  std::filesystem::copy(VMQ_REPORTS_DIR, dir_, std::filesystem::copy_options::recursive);
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
ReportsCopy::~ReportsCopy() {
  std::error_code ignored;
  std::filesystem::remove_all(dir_, ignored);
}

}  // namespace desktop_test
