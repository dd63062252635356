/*
 * Shows the host's requests as modal Qt dialogs and turns each answer into a plain value. Every
 * dialog takes its parent from dialog_parent and blocks in exec until the user answers; an empty
 * optional means that no answer was given. Saving a file does the most: it proposes a path from
 * the last save, restores the window's placement, completes the extension and then remembers the
 * result for the next proposal.
 */
#include "apps/desktop/desktop_front_end.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "apps/desktop/qt_text.h"
#include "apps/desktop/save_history.h"
#include "apps/desktop/search_list_dialog.h"
#include "apps/desktop/selection_hints.h"
#include "apps/desktop/status_line.h"
#include "apps/desktop/ward_messages.h"
#include "apps/desktop/window_placement.h"
#include "base/ascii_text.h"

namespace desktop {

// An open modal window comes first, so that a message raised from inside a dialog opens over that
// dialog and not behind it. The main window is held by a QPointer, so the result is null once it
// is gone, and the dialog then has no parent.
QWidget* DesktopFrontEnd::dialog_parent() const {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  if (QWidget* active = QApplication::activeWindow()) return active;
  return main_window_.data();
}

// The icon and title start out as those of an error, so the Error case only has to count the
// refusal; warnings and information are not counted.
void DesktopFrontEnd::show_message(const std::string& text, vcl::MessageKind kind) {
  QMessageBox::Icon icon = QMessageBox::Critical;
  QString title = QStringLiteral("Erro");
  switch (kind) {
    case vcl::MessageKind::Error:
      count_refusal();
      break;
    case vcl::MessageKind::Warning:
      icon = QMessageBox::Warning;
      title = QStringLiteral("Atenção");
      break;
    case vcl::MessageKind::Information:
      icon = QMessageBox::Information;
      title = QStringLiteral("Informação");
      break;
  }
  QMessageBox box(icon, title, ward_message(text), QMessageBox::Ok, dialog_parent());
  box.setObjectName(QStringLiteral("messageBox"));
  box.exec();
}

// With no rows the user sees the request's empty_text instead of an empty list, and the caller
// gets the same empty result as for a cancel.
std::optional<int> DesktopFrontEnd::pick_one(const vcl::SearchRequest& request) {
  if (request.rows.empty()) {
    show_message(request.empty_text, vcl::MessageKind::Information);
    return std::nullopt;
  }
  SearchListDialog dialog(request, SearchListDialog::Mode::PickOne, dialog_parent());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return dialog.picked_row();
}

// Unlike pick_one, this opens the list even without rows. An empty vector means accepted with
// nothing checked, while nullopt means cancelled; only an accepted choice is recorded.
std::optional<std::vector<int>> DesktopFrontEnd::choose_many(const vcl::SearchRequest& request) {
  SearchListDialog dialog(request, SearchListDialog::Mode::ChooseMany, dialog_parent());
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  std::vector<int> rows = dialog.checked_rows();
  record_choice(request, rows);
  return rows;
}

std::optional<std::string> DesktopFrontEnd::input_text(const std::string& caption, const std::string& prompt,
                                                       const std::string& initial) {
  QInputDialog dialog(dialog_parent());
  dialog.setObjectName(QStringLiteral("inputDialog"));
  dialog.setWindowTitle(qt_text(caption));
  dialog.setLabelText(qt_text(prompt));
  dialog.setTextValue(qt_text(initial));
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setOkButtonText(QStringLiteral("OK"));
  dialog.setCancelButtonText(QStringLiteral("Cancelar"));
  // The window manager cuts a title longer than the window; the dialog's
  // layout sizes it to its contents, so the text box is made wide enough.
  if (auto* box = dialog.findChild<QLineEdit*>())
    box->setMinimumWidth(std::max(320, dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 160));
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  // An empty text that was accepted is returned as an empty string, distinct from the nullopt of a
  // cancel.
  return model_text(dialog.textValue());
}

// Compares without regard to case and without the dot. With a selected pdf filter as the only one,
// "mapa" becomes "mapa.pdf", "mapa.PDF" stays as typed, and "mapa.v2" becomes "mapa.v2.pdf"
// because "v2" is no filter's extension.
std::string with_filter_extension(const std::string& chosen, const std::vector<vcl::FileFilter>& filters,
                                  const vcl::FileFilter* selected) {
  std::string extension = base::to_lower_ascii(std::filesystem::path(chosen).extension().string());
  if (!extension.empty()) extension.erase(0, 1);
  const bool known = std::any_of(filters.begin(), filters.end(), [&](const vcl::FileFilter& f) {
    return base::to_lower_ascii(f.extension) == extension;
  });
  if (known || selected == nullptr) return chosen;
  return chosen + "." + selected->extension;
}

std::optional<std::string> DesktopFrontEnd::save_file_name(const std::string& title,
                                                           const std::vector<vcl::FileFilter>& filters,
                                                           const std::string& suggested) {
  QFileDialog dialog(dialog_parent(), qt_text(title));
  dialog.setObjectName(QStringLiteral("saveFileDialog"));
  // Qt's own dialog everywhere: the same on every desktop and drivable by
  // the tests on the offscreen platform.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  QStringList names;
  for (const auto& filter : filters) names << qt_text(filter.description);
  dialog.setNameFilters(names);
  const LastSave last = last_save();
  const std::filesystem::path proposed = proposed_save_path(suggested, filters, last);
  // A path's extension keeps its dot, hence the "." put before each filter's extension in the
  // comparison. When none matches, the dialog keeps its own initial filter.
  const std::string proposed_extension = base::to_lower_ascii(proposed.extension().string());
  for (const auto& filter : filters)
    if ("." + base::to_lower_ascii(filter.extension) == proposed_extension)
      dialog.selectNameFilter(qt_text(filter.description));
  // A bare file name has no parent path, and the dialog then stays in its own starting folder.
  if (!proposed.parent_path().empty()) dialog.setDirectory(qt_text(proposed.parent_path().string()));
  if (!proposed.filename().empty()) dialog.selectFile(qt_text(proposed.filename().string()));
  // Wide enough for the name, size, type and date columns, within the
  // screen, and where the user last left it.
  place_window(dialog, QStringLiteral("arquivo"), QSize(820, 520), dialog_parent());
  const int answer = dialog.exec();
  // Kept before the answer is looked at, so a cancelled dialog also remembers its size and
  // position.
  keep_placement(dialog, QStringLiteral("arquivo"));
  if (answer != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;

  const QString chosen_filter = dialog.selectedNameFilter();
  // Points into the caller's filters, found again by description because the dialog reports only
  // the text. If no description matches it stays null, and the name is returned as chosen.
  const vcl::FileFilter* selected = nullptr;
  for (const auto& filter : filters)
    if (qt_text(filter.description) == chosen_filter) selected = &filter;
  std::string chosen = with_filter_extension(model_text(dialog.selectedFiles().front()), filters, selected);
  // Runs after the extension is completed, so the remembered path is the one the caller receives.
  remember_save(chosen, filters);
  return chosen;
}

}  // namespace desktop
