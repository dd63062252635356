#include "apps/desktop/menu_bar_focus.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>

namespace desktop {

KeyboardMenuBar::KeyboardMenuBar(QWidget* parent) : QMenuBar(parent) {
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* /*old*/, QWidget* now) { remember(now); });
}

// The control of the bar's own window that had the focus last.
void KeyboardMenuBar::remember(QWidget* now) {
  if (now == nullptr || now == this || qobject_cast<QMenu*>(now) != nullptr) return;
  if (now->window() != window()) return;
  last_ = now;
}

void KeyboardMenuBar::keyPressEvent(QKeyEvent* event) {
  QMenuBar::keyPressEvent(event);
  if (event->key() != Qt::Key_Escape) return;
  // Stranded: the bar keeps the focus, or nothing has it, though it is no
  // longer in use (no menu open, no entry highlighted).
  if (QApplication::activePopupWidget() != nullptr || activeAction() != nullptr) return;
  if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && focus != this) return;
  if (last_ != nullptr && last_->isVisible() && last_->isEnabled()) {
    last_->setFocus(Qt::MenuBarFocusReason);
  } else {
    clearFocus();
  }
}

}  // namespace desktop
