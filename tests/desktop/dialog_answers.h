#pragma once
// Answers the desktop's real dialogs from inside their own event loops, with
// the answers a driver script queues (pick, choose, file, input), through
// the dialogs' widgets. A dialog with no answer waiting is cancelled, as in
// the headless host; a message box is read and confirmed. What the dialogs
// showed is kept for the state line.
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "apps/headless/headless_front_end.h"

class QWidget;

namespace desktop {
class SearchListDialog;
}

namespace desktop_test {

// As the driver records a search (the empty text is shown only when the
// list has no rows).
using ShownSearch = app::SearchRecord;

class DialogAnswers : public QObject {
 public:
  // Printed pages go to PDF files in `print_dir`.
  explicit DialogAnswers(std::filesystem::path print_dir);

  // nullopt cancels the dialog.
  void queue_pick(std::optional<int> row);  // 0-based
  void queue_choice(std::optional<std::vector<std::string>> codes);
  void queue_file_name(std::optional<std::string> path);
  void queue_text(std::optional<std::string> text);

  std::vector<std::string> take_messages();
  std::vector<ShownSearch> take_searches();
  // Answers that did not fit their dialog, windows nobody expected.
  QStringList take_problems();

 private:
  void poll();
  void answer(QWidget& modal);
  void answer_search(desktop::SearchListDialog& dialog);
  void print_to_file(QWidget& dialog);

  std::filesystem::path print_dir_;
  int printed_{0};
  QTimer timer_;
  bool busy_{false};
  // `given` false: the user cancels.
  template <class T>
  struct Answer {
    bool given{false};
    T value{};
  };
  std::deque<Answer<int>> picks_;
  std::deque<Answer<std::vector<std::string>>> choices_;
  std::deque<Answer<std::string>> file_names_;
  std::deque<Answer<std::string>> texts_;
  std::vector<std::string> messages_;
  std::vector<ShownSearch> searches_;
  QStringList problems_;
};

}  // namespace desktop_test
