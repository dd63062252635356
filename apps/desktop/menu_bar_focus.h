#pragma once
// A menu bar left by the keyboard gives the focus back to the control that
// had it. Qt's menu bar remembers that control only when it is entered from
// outside: a second menu opened from the bar itself (Alt+J, Esc, Alt+R)
// makes it forget, and the last Esc leaves the focus on the bar, where
// typing goes nowhere.
#include <QMenuBar>
#include <QPointer>

class QKeyEvent;

namespace desktop {

class KeyboardMenuBar final : public QMenuBar {
 public:
  explicit KeyboardMenuBar(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void remember(QWidget* now);
  QPointer<QWidget> last_;
};

}  // namespace desktop
