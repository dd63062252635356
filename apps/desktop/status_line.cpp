/*
 * Words the outcome of an output run, finds the main window whose status bar shows it, and counts
 * refusals for the whole process. The three parts share no state.
 */
#include "apps/desktop/status_line.h"

#include <QApplication>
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

void show_status(const QWidget* near, const QString& text) {
  // Climbs from each window to the one owning it, so a dialog opened from another dialog still
  // reaches the main window.
  for (const QWidget* at = near; at != nullptr; at = at->window()->parentWidget()) {
    if (auto* main = qobject_cast<QMainWindow*>(at->window())) {
      main->statusBar()->showMessage(text);
      return;
    }
  }
  // No owner known: the program's one main window.
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (auto* main = qobject_cast<QMainWindow*>(top)) {
      main->statusBar()->showMessage(text);
      return;
    }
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
