#pragma once
// The base report screen's four outputs as menu entries with shortcuts, for
// a user without a mouse: each entry runs what a click on its tool button
// runs, so the screen's checks and exit rules are the same either way.
#include <QKeySequence>
#include <QString>

#include <span>
#include <string>

class QKeyEvent;

namespace desktop {

struct ReportAction {
  std::string control;  // the tool button the entry stands for
  QString text;         // menu text with its access letter
  QKeySequence shortcut;
};

std::span<const ReportAction> report_actions();
// The entry of a tool button, or nullptr.
const ReportAction* report_action_for(const std::string& control);
// Whether the key is one of the entries' shortcuts (a field must let it
// through to the menu instead of taking it as an editing key).
bool is_report_shortcut(const QKeyEvent& event);
// A tool button's hint with its shortcut: "Imprimir (Ctrl+P)".
QString hint_with_shortcut(const QString& hint, const ReportAction& action);

}  // namespace desktop
