// What any desktop process pays before its first list shows, whatever it
// lists: a bare Qt Widgets program that shows an empty table and ends at
// its first paint. run_search_bench.sh sets it beside the desktop list's
// whole process, which pays the same.
#include <QApplication>
#include <QEvent>
#include <QTableView>
#include <QTimer>

namespace {

class QuitAfterFirstPaint : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted_) {
      painted_ = true;
      QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool painted_{false};
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QTableView table;
  QuitAfterFirstPaint quit;
  table.viewport()->installEventFilter(&quit);
  table.show();
  return QApplication::exec();
}
