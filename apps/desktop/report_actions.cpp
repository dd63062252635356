/*
 * A fixed table ties four tool buttons to their menu texts and shortcuts. The lookup by button
 * name and the key check both search it, so menu, hints and fields agree.
 */
#include "apps/desktop/report_actions.h"

#include <QKeyEvent>

#include <algorithm>
#include <array>

namespace desktop {

std::span<const ReportAction> report_actions() {
  // Built at the first call and kept until the program ends, so returned spans and entry pointers
  // stay valid.
  static const std::array<ReportAction, 4> actions{{
      {"sbtPrint", QStringLiteral("&Imprimir..."), QKeySequence(Qt::CTRL | Qt::Key_P)},
      {"sbtPreview", QStringLiteral("&Visualizar"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
      {"sbtSalvarComo", QStringLiteral("&Salvar como..."), QKeySequence(Qt::CTRL | Qt::Key_S)},
      {"sbtReportEdit", QStringLiteral("&Editar relatório..."), QKeySequence(Qt::CTRL | Qt::Key_E)},
  }};
  return actions;
}

const ReportAction* report_action_for(const std::string& control) {
  const auto actions = report_actions();
  const auto found =
      std::find_if(actions.begin(), actions.end(), [&](const ReportAction& a) { return a.control == control; });
  return found == actions.end() ? nullptr : &*found;
}

bool is_report_shortcut(const QKeyEvent& event) {
  // The modifiers are part of the comparison: Ctrl+Shift+P matches "sbtPreview" and not
  // "sbtPrint".
  const QKeySequence pressed(event.keyCombination());
  const auto actions = report_actions();
  return std::any_of(actions.begin(), actions.end(),
                     [&](const ReportAction& a) { return a.shortcut.matches(pressed) == QKeySequence::ExactMatch; });
}

QString hint_with_shortcut(const QString& hint, const ReportAction& action) {
  // Both values go in with one arg call, so a "%2" inside the hint is left as text.
  return QStringLiteral("%1 (%2)").arg(hint, action.shortcut.toString(QKeySequence::NativeText));
}

}  // namespace desktop
