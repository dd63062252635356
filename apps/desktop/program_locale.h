#pragma once
// The program speaks Portuguese: Qt's own dialogs and the calendar follow
// the user's locale where it is a Portuguese one, else Brazil's.
#include <QLocale>

class QCoreApplication;

namespace desktop {

QLocale program_locale();
// Makes program_locale() Qt's default and loads Qt's translations for it
// (the application keeps the translators). False when none was found.
bool install_translations(QCoreApplication& application);

}  // namespace desktop
