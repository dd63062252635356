// The service search as a user of a running desktop meets it: the screen
// open in its window, "Lista" chosen, then the search button clicked with
// the mouse. The clock runs from the click to the end of the first paint
// of the multi-select list's rows; the list is then closed. The lookup, the
// search request and the dialog are the screen's own, as in use.
// run_search_bench.sh times it against the sqlite3 shell running the same
// statement.
#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <iostream>

#include "desktop_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// The first paint of a list's rows inside a dialog; once that paint is
// done, the time is taken and the dialog closed.
class FirstListPaint : public QObject {
 public:
  explicit FirstListPaint(Clock::time_point& start) : start_(start) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted_ && is_list_rows(watched)) {
      painted_ = true;
      QTimer::singleShot(0, qApp, [this] {
        waited_ = Clock::now() - start_;
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
      });
    }
    return QObject::eventFilter(watched, event);
  }
  bool painted() const { return painted_; }
  std::chrono::duration<double> waited() const { return waited_; }

 private:
  static bool is_list_rows(QObject* watched) {
    auto* view = qobject_cast<QAbstractItemView*>(watched->parent());
    return view != nullptr && watched == view->viewport() && qobject_cast<QDialog*>(view->window()) != nullptr;
  }

  Clock::time_point& start_;
  bool painted_{false};
  std::chrono::duration<double> waited_{};
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 2) {
    std::cerr << "usage: desktop_search_bench DATABASE\n";
    return 2;
  }
  desktop_test::DesktopHost host(VMQ_REPORTS_DIR, argv[1]);
  host.open_screen();
  if (!QTest::qWaitForWindowExposed(&host.screen_window())) {
    std::cerr << "desktop_search_bench: the screen's window never showed\n";
    return 1;
  }
  QTest::mouseClick(&host.peer("rbtListaServico"), Qt::LeftButton);
  QTest::qWait(50);  // the click's focus moves settle before the clock starts

  Clock::time_point start;
  FirstListPaint first_paint(start);
  application.installEventFilter(&first_paint);
  start = Clock::now();
  QTest::mouseClick(&host.peer("btpServico"), Qt::LeftButton);  // returns once the list is closed
  application.removeEventFilter(&first_paint);
  if (!first_paint.painted()) {
    std::cerr << "desktop_search_bench: the search showed no list\n";
    return 1;
  }
  std::cout << "first paint after " << first_paint.waited().count() << " s\n";
  return 0;
}
