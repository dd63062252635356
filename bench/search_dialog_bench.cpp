// The desktop's multi-select list of services, from the lookup to the
// dialog's first paint, as one process: the branch's services are read with
// the screen's statement, turned into the search request and shown; the
// program ends when the list has painted once. run_search_bench.sh times
// it against the sqlite3 shell running the same statement. It also prints
// the time from the lookup's start to the first paint, which is what a user
// of a desktop already running waits for after the search button.
#include <QApplication>
#include <QEvent>
#include <QTableView>
#include <QTimer>

#include <chrono>
#include <iostream>

#include "apps/desktop/search_list_dialog.h"
#include "host/db/data_module.h"
#include "host/db/data_source.h"
#include "host/db/query.h"
#include "host/fw/pesquisa_lista.h"

namespace {

class FirstPaint : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted_) {
      painted_ = true;
      // Once the paint is done, not when it starts.
      QTimer::singleShot(0, qApp, [this] {
        const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start_;
        std::cout << "first paint after " << waited.count() << " s\n";
        QCoreApplication::quit();
      });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::chrono::steady_clock::time_point start_{std::chrono::steady_clock::now()};
  bool painted_{false};
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 2) {
    std::cerr << "usage: search_dialog_bench DATABASE [BRANCH]\n";
    return 2;
  }
  FirstPaint first_paint;  // the clock starts where the search button would call the lookup
  host::db::ConnectionSettings settings;
  settings.database = argv[1];
  host::db::dtmDBGeral().Connect(settings);
  host::db::TADOIBQuery query("qryServico");
  query.SQL.SetText(
      "SELECT CDSERVFILI, NMSERVICO FROM SERVICO WHERE (CDFILIAL = :P_CDFILIAL) AND (IDTIPOSERV = 'D') AND "
      "(IDTPSERVHOSP = '1') ORDER BY CDSERVFILI");
  query.ParamByName("P_CDFILIAL").AsString(argc > 2 ? argv[2] : "0001");
  query.Open();
  int key_column = 0;
  const vcl::SearchRequest request =
      host::BuildSearchRequest(query.Query(), "Serviço", "Não há serviço cadastrado.", key_column, "CDSERVFILI");
  desktop::SearchListDialog dialog(request, desktop::SearchListDialog::Mode::ChooseMany, nullptr);
  dialog.table().viewport()->installEventFilter(&first_paint);
  dialog.show();
  const int status = QApplication::exec();
  std::cout << request.rows.size() << " rows\n";
  return status;
}
