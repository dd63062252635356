#include "apps/desktop/desktop_application.h"

#include <QApplication>

#include "apps/desktop/icons.h"
#include "apps/desktop/program_locale.h"

namespace desktop {

void prepare_application(QApplication& application) {
  QApplication::setApplicationName(QStringLiteral("vmq35000"));
  QApplication::setWindowIcon(application_icon());
  install_translations(application);
}

}  // namespace desktop
