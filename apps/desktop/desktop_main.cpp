// The desktop front-end's entry, called by the executable for `gui`.
#include <QApplication>
#include <QMessageBox>

#include <iostream>

#include "apps/desktop/desktop_application.h"
#include "apps/desktop/desktop_front_end.h"
#include "apps/desktop/desktop_report_front_end.h"
#include "apps/desktop/login_dialog.h"
#include "apps/desktop/main_window.h"
#include "apps/desktop/qt_text.h"
#include "apps/desktop/ward_messages.h"
#include "apps/desktop_entry.h"
#include "apps/host_startup.h"
#include "apps/module_loader.h"
#include "host/fw/operator_identity.h"
#include "host/vcl/forms.h"

namespace app {

namespace {

// A start that fails is told on standard error (for the log of whoever
// launched the program) and in a window (for the user at the desktop).
int refuse_start(const std::string& text) {
  std::cerr << "vmq35000: " << text << "\n";
  QMessageBox::critical(nullptr, QStringLiteral("VMQ35000"), desktop::ward_message(text));
  return 1;
}

}  // namespace

int run_desktop(const Settings& settings, int argc, char** argv) { return run_desktop(settings, argc, argv, {}); }

int run_desktop(const Settings& settings, int argc, char** argv,
                const std::function<void(desktop::MainWindow&)>& shown) {
  QApplication application(argc, argv);
  desktop::prepare_application(application);
  pin_locale();

  // The server engines' Qt SQL drivers are plugins, which Qt loads only
  // once the application object exists.
  // A server that wants a password it was not given (none configured, a
  // wrong one) gets one typed in the login dialog, as often as the user
  // tries; .pgpass, a service file or single sign-on need none.
  Settings effective = settings;
  try {
    const bool started = desktop::connect_with_login(effective.database, [&](const host::db::ConnectionSettings& db) {
      Settings attempt = effective;
      attempt.database = db;
      try {
        start_host(attempt);
      } catch (...) {
        stop_host();
        throw;
      }
    });
    if (!started) {
      std::cerr << "vmq35000: no database login given\n";
      return 1;
    }
  } catch (const host::EOperatorRefused& error) {
    // Another operator than the login named is a wrong setting, not a
    // failure of the work.
    refuse_start(error.what());
    return 2;
  } catch (const std::exception& error) {
    return refuse_start(error.what());
  }

  std::unique_ptr<ModuleLoader> loader;
  try {
    loader = std::make_unique<ModuleLoader>(settings.module_path);
  } catch (const ModuleError& error) {
    stop_host();
    return refuse_start(error.what());
  }

  int status = 0;
  {
    desktop::MainWindow window([&loader] { loader->IniProc(); });
    desktop::DesktopFrontEnd dialogs(&window);
    desktop::DesktopReportFrontEnd reports(&window);
    vcl::Application().SetFrontEnd(&dialogs);
    host::report::SetReportFrontEnd(&reports);
    window.show_fitted();
    if (shown)
      QMetaObject::invokeMethod(
          &window, [&window, &shown] { shown(window); }, Qt::QueuedConnection);
    status = QApplication::exec();
    // The screens die while their windows, the module's code and the Qt
    // application still exist.
    stop_host();
  }
  return status;
}

}  // namespace app
