// Cancelar of the real progress window while the report's main query is
// still inside its first step (the engine counting, or a server waiting,
// before any row): the window answers meanwhile, the run ends as the
// user's cancel, reported as information, and no file appears. On every
// engine the suite can reach: SQLite always, the servers when
// tools/test_servers.sh (or the developer) names them.
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "desktop_fixture.h"
#include "host/db/data_module.h"
#include "host/fw/valida_filial.h"
#include "read_file.h"
#include "server_fixture.h"

using desktop_test::on_next_modal;

namespace {

using test_support::read_file;

namespace fs = std::filesystem;

bool is_empty_dir(const fs::path& dir) { return fs::directory_iterator(dir) == fs::directory_iterator(); }

// What the report's main query waits for before its first row on each
// engine: far longer than any test, so only a working cancel ends it.
std::string delay_for(const QString& engine) {
  if (engine == QStringLiteral("postgresql")) return "CROSS JOIN (SELECT COUNT(*) AS C FROM pg_sleep(300)) DEMORA ";
  if (engine == QStringLiteral("firebird")) {
    return "CROSS JOIN (SELECT COUNT(*) AS C FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D) "
           "DEMORA ";
  }
  return "CROSS JOIN (WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 300000000) "
         "SELECT COUNT(*) AS C FROM N) DEMORA ";
}

struct Seen {
  QString label;
  QString message;
  QMessageBox::Icon icon{QMessageBox::NoIcon};
  std::chrono::steady_clock::time_point clicked, answered;
};

// The print dialog prints to `target`; the progress window, once shown, is
// cancelled with a real click; the message box after it is recorded.
void print_then_cancel(const fs::path& target, std::shared_ptr<Seen> seen) {
  on_next_modal([target, seen](QWidget& modal) {
    auto* dialog = dynamic_cast<QPrintDialog*>(&modal);
    if (dialog == nullptr) return false;
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    auto* file_name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    if (printers == nullptr || file_name == nullptr) return false;
    printers->setCurrentIndex(printers->count() - 1);  // "Print to File (PDF)"
    file_name->setText(QString::fromStdString(target.string()));
    on_next_modal(
        [seen](QWidget& window) {
          auto* progress = dynamic_cast<QProgressDialog*>(&window);
          if (progress == nullptr) return false;
          seen->label = progress->labelText();
          on_next_modal(
              [seen](QWidget& inner) {
                auto* box = dynamic_cast<QMessageBox*>(&inner);
                if (box == nullptr) return false;
                seen->answered = std::chrono::steady_clock::now();
                seen->icon = box->icon();
                seen->message = box->text();
                QTest::keyClick(box, Qt::Key_Return);
                return true;
              },
              30000);
          seen->clicked = std::chrono::steady_clock::now();
          QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
          return true;
        },
        30000);
    dialog->accept();
    return true;
  });
}

// The server's processes that the test pauses as a dead link looks: the
// data never comes and nothing says so. PostgreSQL serves each session
// from a process of its own; an ODBC session may last one run only, so
// there the server's main process, which every new session waits for,
// pauses too; a Firebird server serves every session from one.
struct ServerProcesses {
  std::vector<pid_t> required;
  // The session's own process, which may have ended with its run already.
  std::vector<pid_t> if_running;
};

ServerProcesses server_pids(const QString& engine) {
  const auto recorded = [](const fs::path& file) {
    const char* dir = std::getenv("VMQ_TEST_SERVERS_DIR");
    pid_t pid = 0;
    if (dir != nullptr) std::ifstream(fs::path(dir) / file) >> pid;
    return pid;
  };
  if (engine == QStringLiteral("firebird")) return {{recorded(fs::path("fb") / "pid")}, {}};
  pid_t backend = 0;
  {
    auto statement = host::db::dtmDBGeral().connection().prepare("SELECT pg_backend_pid() AS P");
    if (statement->step()) backend = static_cast<pid_t>(statement->column_real(0));
  }
  if (engine == QStringLiteral("odbc")) return {{recorded(fs::path("pg") / "data" / "postmaster.pid")}, {backend}};
  return {{backend}, {}};
}

// The connection each engine's case makes: ODBC reaches the PostgreSQL
// test server through its driver.
std::optional<host::db::ConnectionSettings> stalled_case_settings(const QString& engine) {
  if (engine != QStringLiteral("odbc")) return host::db::testing::server_settings(engine.toStdString());
  auto settings = host::db::testing::server_settings("postgresql");
  if (!settings) return settings;
  settings->engine = "odbc";
  settings->database = "DRIVER={PostgreSQL Unicode};SERVER=" + settings->host +
                       ";PORT=" + std::to_string(settings->port) + ";DATABASE=" + settings->database;
  settings->host.clear();
  settings->port = 0;
  return settings;
}

// Pauses processes for the life of the object. A child of the test
// resumes them when told, or when the test dies before it could: a
// crashed case must not leave a shared server stopped for the others.
class Paused {
 public:
  explicit Paused(const ServerProcesses& processes) : pids_(processes.required) {
    int ends[2];
    if (pids_.empty() || std::find(pids_.begin(), pids_.end(), 0) != pids_.end() || ::pipe(ends) != 0) return;
    const std::size_t required = pids_.size();
    for (const pid_t pid : processes.if_running)
      if (pid > 0) pids_.push_back(pid);
    resumer_ = ::fork();
    if (resumer_ == 0) {
      ::close(ends[1]);
      char byte = 0;
      while (::read(ends[0], &byte, 1) < 0 && errno == EINTR) {
      }
      for (const pid_t pid : pids_) ::kill(pid, SIGCONT);
      ::_exit(0);
    }
    ::close(ends[0]);
    if (resumer_ < 0) {
      ::close(ends[1]);
      return;
    }
    told_ = ends[1];
    stopped_ = true;
    for (std::size_t i = 0; i < pids_.size(); ++i) {
      const bool paused = ::kill(pids_[i], SIGSTOP) == 0;
      if (i < required) stopped_ = paused && stopped_;
    }
  }
  ~Paused() { resume(); }
  Paused(const Paused&) = delete;
  Paused& operator=(const Paused&) = delete;
  bool stopped() const { return stopped_; }
  void resume() {
    if (told_ < 0) return;
    ::close(told_);
    told_ = -1;
    ::waitpid(resumer_, nullptr, 0);
    stopped_ = false;
  }

 private:
  std::vector<pid_t> pids_;
  pid_t resumer_{-1};
  int told_{-1};
  bool stopped_{false};
};

}  // namespace

// A row an engine, so the host, the screen and the output folder live
// with it.
class DesktopBusyCancelTest : public QObject {
  Q_OBJECT

 private slots:
  void cancel_inside_the_first_step_writes_nothing_data();
  void cancel_inside_the_first_step_writes_nothing();
  void a_stalled_server_leaves_the_window_answering_data();
  void a_stalled_server_leaves_the_window_answering();
};

void DesktopBusyCancelTest::cancel_inside_the_first_step_writes_nothing_data() {
  QTest::addColumn<QString>("engine");
  for (const char* engine : {"sqlite", "postgresql", "firebird"}) QTest::newRow(engine) << QString(engine);
}

void DesktopBusyCancelTest::cancel_inside_the_first_step_writes_nothing() {
  QFETCH(QString, engine);
  std::optional<host::db::ConnectionSettings> server;
  if (engine != QStringLiteral("sqlite")) {
    server = host::db::testing::server_settings(engine.toStdString());
    if (!server)
      QSKIP(qPrintable(QString::fromStdString(host::db::testing::server_variable(engine.toStdString())) +
                       QStringLiteral(" is not set")));
  }
  const desktop_test::ReportsCopy reports;
  desktop_test::DesktopHost host(reports.dir());
  // The same sample data on the server, in place of the bundled file.
  if (server) host::db::dtmDBGeral().Connect(*server);
  QVERIFY(QTest::qWaitForWindowExposed(&host.window));
  host.open_screen();
  QVERIFY(host.screen_open());
  vcl::Application().Dispatch([&] {
    host.screen().depIni.Text("01/12/2026");
    host.screen().depFin.Text("31/12/2026");
  });
  // The report's rows behind a count or a wait the engine finishes only
  // after many seconds: no row, so no progress between rows, until it is
  // done. (Each engine reads its own form of the query.)
  const fs::path definition = reports.dir() / "VMQ350.json";
  const std::string good = read_file(definition);
  std::string slow = good;
  const std::string from = "FROM PRESCDIETA P ";
  for (auto at = slow.find(from); at != std::string::npos; at = slow.find(from, at + 1)) {
    slow.insert(at + from.size(), delay_for(engine));
  }
  QVERIFY(slow != good);
  std::ofstream(definition, std::ios::binary) << slow;
  host.reports.set_progress_delay(std::chrono::milliseconds(0));

  const QTemporaryDir out;
  const fs::path dir = out.path().toStdString();
  auto seen = std::make_shared<Seen>();
  print_then_cancel(dir / "impresso.pdf", seen);
  QTest::mouseClick(&host.peer("sbtPrint"), Qt::LeftButton);
  // A hang guard only: without the cancel the count alone runs far longer.
  QTRY_VERIFY_WITH_TIMEOUT(!seen->message.isEmpty(), 60000);
  // Shown and cancelled before the first row came back: while the
  // statement was still being sent (a connection on its own thread says so
  // until the server has it) or while it worked on it.
  QVERIFY2(seen->label == QStringLiteral("Lendo… 0 linhas lidas") ||
               seen->label == QStringLiteral("Consultando o banco de dados…"),
           qPrintable(seen->label));
  QCOMPARE(seen->message, QStringLiteral("Geração do relatório cancelada."));
  // A guard against a hang, not a timing: the goal is well under 2 s.
  QVERIFY(seen->answered - seen->clicked < std::chrono::seconds(10));
  QCOMPARE(seen->icon, QMessageBox::Information);
  QVERIFY(host.reports.progress_dialog() == nullptr);
  QVERIFY(is_empty_dir(dir));
  host.close_screen();
  QTRY_VERIFY(!host.screen_open());
}

void DesktopBusyCancelTest::a_stalled_server_leaves_the_window_answering_data() {
  QTest::addColumn<QString>("engine");
  QTest::addColumn<QString>("action");
  // The service lookup (its query), the branch check an output runs
  // before its own progress window, and the designer's data.
  for (const char* engine : {"postgresql", "firebird", "odbc"}) {
    QTest::addRow("%s lookup", engine) << QString(engine) << QStringLiteral("btpServico");
    QTest::addRow("%s branch check", engine) << QString(engine) << QStringLiteral("sbtPrint");
    QTest::addRow("%s designer's data", engine) << QString(engine) << QStringLiteral("showData");
  }
}

void DesktopBusyCancelTest::a_stalled_server_leaves_the_window_answering() {
  QFETCH(QString, engine);
  QFETCH(QString, action);
  const auto server = stalled_case_settings(engine);
  const std::string variable =
      host::db::testing::server_variable(engine == QStringLiteral("firebird") ? "firebird" : "postgresql");
  if (!server) QSKIP(qPrintable(QString::fromStdString(variable) + QStringLiteral(" is not set")));
  const desktop_test::ReportsCopy reports;
  desktop_test::DesktopHost host(reports.dir());
  host::db::dtmDBGeral().Connect(*server);
  QVERIFY(QTest::qWaitForWindowExposed(&host.window));
  host.open_screen();
  QVERIFY(host.screen_open());
  vcl::Application().Dispatch([&] {
    host.screen().depIni.Text("01/12/2026");
    host.screen().depFin.Text("31/12/2026");
    host.screen().rbtListaServico.Checked(true);
    host.screen().btpServico.Enabled(true);
  });
  host.reports.set_progress_delay(std::chrono::milliseconds(0));

  // The wait's window comes while the server says nothing; the window
  // answers meanwhile (this very answer runs in its event loop) and its
  // Esc ends the wait with a message of its own.
  auto seen = std::make_shared<Seen>();
  const auto cancel_the_wait = [seen] {
    on_next_modal(
        [seen](QWidget& window) {
          auto* progress = dynamic_cast<QProgressDialog*>(&window);
          if (progress == nullptr) return false;
          seen->label = progress->labelText();
          on_next_modal(
              [seen](QWidget& inner) {
                auto* box = dynamic_cast<QMessageBox*>(&inner);
                if (box == nullptr) return false;
                seen->answered = std::chrono::steady_clock::now();
                seen->message = box->text();
                QTest::keyClick(box, Qt::Key_Return);
                return true;
              },
              30000);
          seen->clicked = std::chrono::steady_clock::now();
          QTest::keyClick(progress, Qt::Key_Escape);
          return true;
        },
        30000);
  };
  std::optional<Paused> paused;
  if (action == QStringLiteral("showData")) {
    // The designer's data, asked for inside the designer's own window.
    on_next_modal(
        [&](QWidget& modal) {
          if (modal.objectName() != QStringLiteral("reportDesigner")) return false;
          paused.emplace(server_pids(engine));
          cancel_the_wait();
          QTest::mouseClick(modal.findChild<QPushButton*>(QStringLiteral("showData")), Qt::LeftButton);
          paused->resume();
          static_cast<QDialog&>(modal).reject();
          return true;
        },
        30000);
    QTest::mouseClick(&host.peer("sbtReportEdit"), Qt::LeftButton);
  } else {
    paused.emplace(server_pids(engine));
    QVERIFY(paused->stopped());
    cancel_the_wait();
    QTest::mouseClick(&host.peer(action.toStdString()), Qt::LeftButton);
  }
  QTRY_VERIFY_WITH_TIMEOUT(!seen->message.isEmpty(), 60000);
  if (paused && paused->stopped() && engine == QStringLiteral("firebird")) {
    // The whole server still says nothing: connecting again waits off the
    // window's thread as well, and gives way to its Esc.
    const Seen first = *seen;
    *seen = {};
    cancel_the_wait();
    std::string name;
    QVERIFY(!vcl::Application().Dispatch([&] { name = host::BranchName("0001"); }));
    QCOMPARE(seen->label, QStringLiteral("Consultando o banco de dados…"));
    QCOMPARE(seen->message, QStringLiteral("Consulta ao banco de dados cancelada."));
    *seen = first;
  }
  if (paused) paused->resume();
  QCOMPARE(seen->label, QStringLiteral("Consultando o banco de dados…"));
  QCOMPARE(seen->message, QStringLiteral("Consulta ao banco de dados cancelada."));
  // A guard against a hang, not a timing: the cut comes a second after
  // the cancel that got no answer.
  QVERIFY(seen->answered - seen->clicked < std::chrono::seconds(20));
  QVERIFY(host.reports.progress_dialog() == nullptr);
  // The next statement connects again.
  std::string name;
  QVERIFY(vcl::Application().Dispatch([&] { name = host::BranchName("0001"); }));
  QVERIFY(!name.empty());
  host.close_screen();
  QTRY_VERIFY(!host.screen_open());
}

QTEST_MAIN(DesktopBusyCancelTest)
#include "desktop_busy_cancel_test.moc"
