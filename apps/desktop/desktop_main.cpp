// The desktop front-end's entry, called by the executable for `gui`.
#include <QApplication>
#include <QMessageBox>

#include "apps/desktop/desktop_front_end.h"
#include "apps/desktop/desktop_report_front_end.h"
#include "apps/desktop/desktop_application.h"
#include "apps/desktop/main_window.h"
#include "apps/desktop/qt_text.h"
#include "apps/desktop_entry.h"
#include "apps/host_startup.h"
#include "apps/module_loader.h"
#include "host/vcl/forms.h"

namespace app {

int run_desktop(const Settings& settings, int argc, char** argv) {
  QApplication application(argc, argv);
  desktop::prepare_application(application);
  pin_locale();

  std::unique_ptr<ModuleLoader> loader;
  try {
    loader = std::make_unique<ModuleLoader>(settings.module_path);
  } catch (const ModuleError& error) {
    QMessageBox::critical(nullptr, QStringLiteral("VMQ35000"), desktop::qt_text(error.what()));
    stop_host();
    return 1;
  }

  int status = 0;
  {
    desktop::MainWindow window([&loader] { loader->IniProc(); });
    desktop::DesktopFrontEnd dialogs(&window);
    desktop::DesktopReportFrontEnd reports(&window);
    vcl::Application().SetFrontEnd(&dialogs);
    host::report::SetReportFrontEnd(&reports);
    window.resize(1024, 720);
    window.show();
    status = QApplication::exec();
    // The screens die while their windows, the module's code and the Qt
    // application still exist.
    stop_host();
  }
  return status;
}

}  // namespace app
