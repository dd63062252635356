#include "apps/desktop/desktop_application.h"

#include <QApplication>

#include "apps/desktop/icons.h"
#include "apps/desktop/line_edit_accessible.h"
#include "apps/desktop/off_thread_connection.h"
#include "apps/desktop/program_locale.h"

namespace desktop {

void prepare_application(QApplication& application) {
  QApplication::setApplicationName(QStringLiteral("vmq35000"));
  // The installed launcher's name: a desktop shell matches the windows to
  // it (icon, name, pinning) by this, not by the executable.
  QGuiApplication::setDesktopFileName(QStringLiteral("example.hospital.vmq35000"));
  QApplication::setWindowIcon(application_icon());
  install_translations(application);
  install_line_edit_accessible();
  keep_database_off_window_thread();
}

}  // namespace desktop
