/*
 * Works through a repeating timer: a tick that finds a visible modal window answers it by its
 * kind, so the call that opened it can return to the script. The answers wait in four queues, one
 * for each kind of dialog, and have to be queued before the dialog opens, since an empty queue
 * means cancel. Message texts, recorded searches and problems pile up in three lists, until the
 * take methods hand them over and leave them empty.
 */
#include "dialog_answers.h"

#include "desktop_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <algorithm>
#include <utility>

#include "apps/desktop/search_list_dialog.h"

namespace desktop_test {

namespace {

// The next answer of a kind; none waiting cancels the dialog.
template <class Queue>
auto pop(Queue& queue) -> std::optional<decltype(queue.front().value)> {
  if (queue.empty()) return std::nullopt;
  auto answer = std::move(queue.front());
  queue.pop_front();
  // The entry is already off the queue here, so a scripted cancel uses up one turn just as a real
  // answer does.
  if (!answer.given) return std::nullopt;
  return std::move(answer.value);
}

// A missing answer is stored too, as an entry with `given` false and a default value. Queueing a
// cancel and then row 2 therefore cancels the first search and picks row 2 in the second.
template <class Queue, class T>
void push(Queue& queue, std::optional<T> answer) {
  queue.push_back({answer.has_value(), answer ? std::move(*answer) : T{}});
}

// The buttons come from findChild, which gives null when the dialog has none of that name; the
// press is then skipped.
void press(QWidget* button) {
  if (button != nullptr) QTest::mouseClick(button, Qt::LeftButton);
}

}  // namespace

DialogAnswers::DialogAnswers(std::filesystem::path print_dir) : print_dir_(std::move(print_dir)) {
  // A dialog runs its own event loop and timers keep firing in it, which is how poll() gets to run
  // while the opener is still blocked.
  timer_.setInterval(5);
  connect(&timer_, &QTimer::timeout, this, &DialogAnswers::poll);
  timer_.start();
}

void DialogAnswers::queue_pick(std::optional<int> row) { push(picks_, row); }
void DialogAnswers::queue_choice(std::optional<std::vector<std::string>> codes) { push(choices_, std::move(codes)); }
void DialogAnswers::queue_file_name(std::optional<std::string> path) { push(file_names_, std::move(path)); }
void DialogAnswers::queue_text(std::optional<std::string> text) { push(texts_, std::move(text)); }

std::vector<std::string> DialogAnswers::take_messages() { return std::exchange(messages_, {}); }
std::vector<ShownSearch> DialogAnswers::take_searches() { return std::exchange(searches_, {}); }
QStringList DialogAnswers::take_problems() { return std::exchange(problems_, {}); }

void DialogAnswers::poll() {
  // Answering clicks and closes widgets, which can run further events; a tick arriving meanwhile
  // must not answer the same dialog twice.
  if (busy_) return;
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible()) return;
  busy_ = true;
  answer(*modal);
  busy_ = false;
}

void DialogAnswers::answer(QWidget& modal) {
  if (auto* box = qobject_cast<QMessageBox*>(&modal)) {
    // A box with an Ok button counts as a plain message and its text is kept; one without it is a
    // question.
    if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
      messages_.push_back(box->text().toStdString());
      press(ok);
    } else {
      // A question no script answers (the file dialog's overwrite check).
      problems_ << QStringLiteral("an unexpected question: \"%1\"").arg(box->text());
      box->reject();
    }
  } else if (auto* search = dynamic_cast<desktop::SearchListDialog*>(&modal)) {
    answer_search(*search);
  } else if (qobject_cast<QPrintDialog*>(&modal) != nullptr) {
    print_to_file(modal);
  } else if (auto* files = qobject_cast<QFileDialog*>(&modal)) {
    if (const auto path = pop(file_names_)) {
      desktop_test::choose_file(*files, QString::fromStdString(*path));
      // QFileDialog declares accept() protected, so the call goes through the public
      // QDialog::accept(); being virtual, it still runs the file dialog's own version.
      static_cast<QDialog*>(files)->accept();
    } else {
      files->reject();
    }
  } else if (auto* input = qobject_cast<QInputDialog*>(&modal)) {
    if (const auto text = pop(texts_)) {
      input->setTextValue(QString::fromStdString(*text));
      input->accept();
    } else {
      input->reject();
    }
  } else {
    // The window is closed as well as reported, so that its event loop ends and the script can go
    // on.
    problems_ << QStringLiteral("an unexpected window: %1 \"%2\"")
                     .arg(QString::fromLatin1(modal.metaObject()->className()), modal.windowTitle());
    if (auto* dialog = qobject_cast<QDialog*>(&modal))
      dialog->reject();
    else
      modal.close();
  }
}

// The user reads the rows, unchecks what the list brought in, checks the
// wanted codes (Space on the current row, as with the keyboard) or clicks
// the wanted row, then OK; without an answer, Cancel.
void DialogAnswers::answer_search(desktop::SearchListDialog& dialog) {
  QTableView& table = dialog.table();
  const auto cell_text = [&dialog](int row, int column) { return dialog.cell(row, column).toStdString(); };
  ShownSearch shown;
  shown.title = dialog.windowTitle().toStdString();
  if (auto* empty = dialog.findChild<QLabel*>(QStringLiteral("emptyText")))
    shown.empty_text = empty->text().toStdString();
  for (int r = 0; r < dialog.row_count(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < dialog.column_count(); ++c) row.push_back(cell_text(r, c));
    shown.rows.push_back(std::move(row));
  }
  // Recorded before an answer is looked up, so a search that ends in Cancel is reported as well.
  searches_.push_back(shown);

  auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("cancel"));
  auto* ok = dialog.findChild<QPushButton*>(QStringLiteral("ok"));
  if (dialog.objectName() == QStringLiteral("pickOneDialog")) {
    const auto row = pop(picks_);
    if (!row) return press(cancel);
    // The row counts from 0 but the message from 1: row 5 in a list of 3 is reported as "pick 6:
    // the search has 3 row(s)".
    if (*row < 0 || *row >= dialog.row_count()) {
      problems_ << QStringLiteral("pick %1: the search has %2 row(s)").arg(*row + 1).arg(dialog.row_count());
      return press(cancel);
    }
    const QModelIndex at = dialog.view_index(*row);
    // The click below lands at the row's place in the viewport, so the row has to be scrolled into
    // view first.
    table.scrollTo(at);
    QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, table.visualRect(at).center());
    return press(ok);
  }

  const auto codes = pop(choices_);
  // No answer cancels, but an empty list of codes goes on: the checks are cleared and OK is
  // pressed with nothing chosen.
  if (!codes) return press(cancel);
  // Space toggles a check, so a row the list brought in checked would be unchecked by it; all
  // checks are cleared first.
  if (auto* clear = dialog.findChild<QPushButton*>(QStringLiteral("clearChecks"))) press(clear);
  std::vector<int> wanted;
  for (const auto& code : *codes) {
    int found = -1;
    // The code is the first column, as the lists of this screen show it.
    for (int r = 0; r < dialog.row_count() && found < 0; ++r)
      if (cell_text(r, 0) == code) found = r;
    if (found < 0) {
      problems_ << QStringLiteral("code '%1' is not in the list \"%2\"")
                       .arg(QString::fromStdString(code), dialog.windowTitle());
      // One unknown code cancels the whole search, including the codes already checked.
      return press(cancel);
    }
    table.setCurrentIndex(dialog.view_index(found));
    QTest::keyClick(&table, Qt::Key_Space);
    wanted.push_back(found);
  }
  // The codes come in script order while the comparison goes element by element: rows found as 7,
  // 2 become 2, 7.
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
  if (dialog.checked_rows() != wanted) problems_ << QStringLiteral("the list did not check the rows asked");
  press(ok != nullptr ? ok : cancel);
}

// No printer on this machine: the user prints to a PDF file, naming it in
// the dialog's own file field.
void DialogAnswers::print_to_file(QWidget& dialog) {
  if (auto* printers = dialog.findChild<QComboBox*>(QStringLiteral("printers")); printers != nullptr)
    printers->setCurrentIndex(printers->count() - 1);  // the file "printer" comes last
  auto* file = dialog.findChild<QLineEdit*>(QStringLiteral("filename"));
  if (file == nullptr) {
    problems_ << QStringLiteral("the print dialog has no file field");
    // The cast can't give null here: answer() passes on just widgets it has found to be a
    // QPrintDialog.
    qobject_cast<QDialog*>(&dialog)->reject();
    return;
  }
  // Counted up for each print, so the files are printed-1.pdf, printed-2.pdf and so on, and a
  // later print doesn't replace an earlier one.
  ++printed_;
  file->setText(QString::fromStdString((print_dir_ / ("printed-" + std::to_string(printed_) + ".pdf")).string()));
  qobject_cast<QDialog*>(&dialog)->accept();
}

}  // namespace desktop_test
