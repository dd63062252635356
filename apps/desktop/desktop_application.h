#pragma once
// What the desktop host sets on Qt's application before any window: its
// name (the user's settings file), its icon and Qt's own texts in
// Portuguese. The executable and the tests start the same way.
class QApplication;

namespace desktop {

void prepare_application(QApplication& application);

}  // namespace desktop
