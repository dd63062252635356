/*
 * Polls for modal dialogs with a 10 ms timer owned by the application, which keeps firing inside a
 * dialog's own event loop, and finds timers still waiting by their shared object name.
 */
#include "modal_answers.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTimer>

#include <memory>

namespace desktop_test {

void on_next_modal(std::function<bool(QWidget&)> handle, int timeout_ms) {
  auto* timer = new QTimer(qApp);
  timer->setObjectName(QStringLiteral("modalAnswer"));
  auto clock = std::make_shared<QElapsedTimer>();
  clock->start();
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, clock, handle = std::move(handle), timeout_ms] {
    QWidget* modal = QApplication::activeModalWidget();
    // Stopped while the handler runs: a handler that processes events itself, as with qWait, would
    // otherwise be entered again.
    timer->stop();
    if (modal != nullptr && handle(*modal)) {
      timer->deleteLater();
      return;
    }
    // Counted from registration, not from when the window appeared; with no modal open the timer
    // just goes away.
    if (clock->elapsed() > timeout_ms) {
      if (auto* dialog = dynamic_cast<QDialog*>(modal)) dialog->reject();
      timer->deleteLater();
      return;
    }
    timer->start();
  });
  timer->start();
}

void choose_file(QFileDialog& dialog, const QString& path) {
  dialog.selectFile(path);
  if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))) name->setText(path);
}

void forget_modal_answers() {
  for (QTimer* timer : qApp->findChildren<QTimer*>(QStringLiteral("modalAnswer"), Qt::FindDirectChildrenOnly))
    delete timer;
}

}  // namespace desktop_test
