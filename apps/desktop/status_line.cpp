#include "apps/desktop/status_line.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QStringList>

#include <string_view>

#include "apps/desktop/qt_text.h"

namespace desktop {

QString output_status(bool saved, const std::vector<std::string>& outputs) {
  QStringList places;
  for (const std::string& output : outputs) {
    static constexpr std::string_view kPrinter = "printer:";
    if (output.starts_with(kPrinter)) {
      const std::string printer = output.substr(kPrinter.size());
      // A bare "printer:" names no printer and reads as the default one; "printer:Laser" gives
      // "Laser".
      places << (printer.empty() ? QStringLiteral("a impressora padrão") : qt_text(printer));
    } else {
      places << qt_text(output);
    }
  }
  return (saved ? QStringLiteral("Relatório salvo em %1") : QStringLiteral("Relatório enviado para %1"))
      .arg(places.join(QStringLiteral(", ")));
}

namespace {

constexpr const char* kAnnouncement = "vmqAnnouncement";

// A notification for assistive technology: a screen reader speaks one as
// it appears, where it reads a status bar only when asked.
QAccessibleInterface* announcement_interface(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String("QLabel") || !object->property(kAnnouncement).toBool()) return nullptr;
  return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Notification);
}

void show_on(QMainWindow& main, const QString& text) {
  main.statusBar()->showMessage(text);
  announce(*main.statusBar(), text);
}

}  // namespace

void announce(QWidget& owner, const QString& text) {
  static const bool installed = [] {
    QAccessible::installFactory(announcement_interface);
    return true;
  }();
  (void)installed;
  auto* announcement = owner.findChild<QLabel*>(QStringLiteral("statusAnnouncement"), Qt::FindDirectChildrenOnly);
  if (announcement == nullptr) {
    announcement = new QLabel(&owner);
    announcement->setObjectName(QStringLiteral("statusAnnouncement"));
    announcement->setProperty(kAnnouncement, true);
    // Out of sight: the window shows what it says already.
    announcement->setFixedSize(0, 0);
  }
  announcement->hide();
  announcement->setText(text);
  announcement->setAccessibleName(text);
  // Shown again, it is announced again, the same text too.
  if (!text.isEmpty()) announcement->show();
}

void show_status(const QWidget* near, const QString& text) {
  for (const QWidget* at = near; at != nullptr; at = at->window()->parentWidget()) {
    if (auto* main = qobject_cast<QMainWindow*>(at->window())) return show_on(*main, text);
  }
  // No owner known: the program's one main window.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* main = qobject_cast<QMainWindow*>(top)) return show_on(*main, text);
  }
}

namespace {
// The count never goes back, so a caller compares its value before and after an action.
int& refusal_counter() {
  static int count = 0;
  return count;
}
}  // namespace

void count_refusal() { ++refusal_counter(); }
int refusals_shown() { return refusal_counter(); }

}  // namespace desktop
