#include "apps/desktop/program_locale.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

namespace desktop {

QLocale program_locale() {
  const QLocale user = QLocale::system();
  if (user.language() == QLocale::Portuguese) return user;
  return QLocale(QLocale::Portuguese, QLocale::Brazil);
}

bool install_translations(QCoreApplication& application) {
  const QLocale locale = program_locale();
  QLocale::setDefault(locale);
  // Once per application, however often the host starts in one process.
  const QString name = QStringLiteral("qtTranslations");
  if (application.findChild<QTranslator*>(name, Qt::FindDirectChildrenOnly) != nullptr) return true;
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto translator = std::make_unique<QTranslator>();
  // A Portuguese locale without its own file (pt_AO, ...) takes Brazil's.
  if (!translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"), dir) &&
      !translator->load(QStringLiteral("qtbase_pt_BR"), dir))
    return false;
  translator->setObjectName(name);
  translator->setParent(&application);
  QCoreApplication::installTranslator(translator.release());
  return true;
}

}  // namespace desktop
