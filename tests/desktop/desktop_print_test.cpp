// Print to a file from the system print dialog: the file appears whole or
// not at all (a failed run leaves the previous file and no temporary one).
// A system queue that refuses the job is an error, not "sent".
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "desktop_fixture.h"
#include "print_service.h"
#include "read_file.h"

using desktop_test::on_next_modal;

namespace {

using test_support::read_file;

namespace fs = std::filesystem;

// Gives bare file names, sorted because a directory iterator has no fixed order. Comparing the
// whole list also reveals a temporary file left beside the expected one.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Answers the print dialog with "print to file" at `target`, and any
// question about replacing it with yes; records a message box's text.
void print_to_file(const fs::path& target, std::shared_ptr<QString> message) {
  // Captured by value: this function returns right after registering, and the answer runs later.
  on_next_modal([target, message](QWidget& modal) {
    auto* dialog = dynamic_cast<QPrintDialog*>(&modal);
    if (dialog == nullptr) return false;
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    auto* file_name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    // These children belong to Qt's own print dialog; without them the answer is refused and
    // nothing is pressed.
    if (printers == nullptr || file_name == nullptr) return false;
    printers->setCurrentIndex(printers->count() - 1);  // "Print to File (PDF)"
    file_name->setText(QString::fromStdString(target.string()));
    // Registered before accept(), which may itself bring up the question or the error. When
    // neither appears this answer stays waiting until cleanup() drops it.
    on_next_modal([message](QWidget& inner) {
      auto* box = dynamic_cast<QMessageBox*>(&inner);
      if (box == nullptr) return false;
      // A Yes button marks the question about replacing the file; a box without one is the final
      // message. After Yes a further box may report an error, so a third answer is registered
      // before the click.
      if (auto* yes = box->button(QMessageBox::Yes)) {
        on_next_modal([message](QWidget& last) {
          auto* error = dynamic_cast<QMessageBox*>(&last);
          if (error == nullptr) return false;
          *message = error->text();
          error->button(QMessageBox::Ok)->click();
          return true;
        });
        yes->click();
        return true;
      }
      *message = box->text();
      box->button(QMessageBox::Ok)->click();
      return true;
    });
    dialog->accept();
    return true;
  });
}

}  // namespace

// Prints through the real dialog and checks both what the user is told and what is left on disk.
// The host, the definitions and the print service live for the whole class; the screen and the
// output directory are new for each test.
class DesktopPrintTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void cleanupTestCase();
  void print_to_file_writes_a_whole_pdf();
  void failed_print_leaves_the_previous_file();
  void a_refusing_queue_is_an_error();
  void labels_with_no_row_print_nothing();

 private:
  void type_period();
  // The host is declared after the definitions it reads and so is destroyed before them.
  std::unique_ptr<desktop_test::ReportsCopy> reports_;
  std::unique_ptr<desktop_test::DesktopHost> host_;
  std::unique_ptr<QTemporaryDir> out_;
  // Made before anything asks the print system: the client library keeps
  // the first server it was told of.
  std::unique_ptr<print_test::PrintService> service_;
};

void DesktopPrintTest::initTestCase() {
  service_ = std::make_unique<print_test::PrintService>();
  reports_ = std::make_unique<desktop_test::ReportsCopy>();
  host_ = std::make_unique<desktop_test::DesktopHost>(reports_->dir());
  QVERIFY(QTest::qWaitForWindowExposed(&host_->window));
}

void DesktopPrintTest::init() {
  out_ = std::make_unique<QTemporaryDir>();
  host_->window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&host_->window));
  host_->open_screen();
  QVERIFY(host_->screen_open());
  QVERIFY(QTest::qWaitForWindowExposed(&host_->screen_window()));
}

void DesktopPrintTest::cleanup() {
  // Drops answers that were not used, such as the one for a message box that did not come, so that
  // they cannot act on the next test's dialogs.
  desktop_test::forget_modal_answers();
  host_->close_screen();
  QTRY_VERIFY(!host_->screen_open());
}

void DesktopPrintTest::cleanupTestCase() {
  // The host goes first, as it was built on the other two.
  host_.reset();
  reports_.reset();
  service_.reset();
}

void DesktopPrintTest::type_period() {
  // Straight into the model, inside the boundary, as the peers do.
  vcl::Application().Dispatch([&] {
    host_->screen().depIni.Text("01/12/2026");
    host_->screen().depFin.Text("31/12/2026");
  });
}

void DesktopPrintTest::print_to_file_writes_a_whole_pdf() {
  type_period();
  const fs::path dir = out_->path().toStdString();
  const fs::path target = dir / "impresso.pdf";
  // Shared with the answers, which may outlive this function when no message box appears.
  auto message = std::make_shared<QString>();
  print_to_file(target, message);
  QTest::mouseClick(&host_->peer("sbtPrint"), Qt::LeftButton);
  // LastRun() is null until a run is recorded, and an entry in its outputs marks a print that was
  // carried out.
  QTRY_VERIFY(host_->screen().LastRun() != nullptr && !host_->screen().LastRun()->outputs.empty());
  QVERIFY2(message->isEmpty(), qPrintable(*message));
  // A print to file is recorded under the path of the file.
  QCOMPARE(host_->screen().LastRun()->outputs, std::vector<std::string>{target.string()});
  QCOMPARE(read_file(target).substr(0, 5), std::string("%PDF-"));
  QCOMPARE(names_in(dir), std::vector<std::string>{"impresso.pdf"});
}

void DesktopPrintTest::failed_print_leaves_the_previous_file() {
  type_period();
  // A definition whose query the database refuses.
  const fs::path definition = reports_->dir() / "VMQ350.json";
  const std::string good = read_file(definition);
  std::string broken = good;
  // Both texts have 15 characters, so the replacement shifts nothing, and the new text does not
  // match the search, so looking again from the same place moves on to the next occurrence.
  for (auto at = broken.find("FROM PRESCDIETA"); at != std::string::npos; at = broken.find("FROM PRESCDIETA", at))
    broken.replace(at, 15, "FROM NAO_EXISTE");
  // The stream is a temporary, closed at the end of the statement, so the run reads the complete
  // file.
  std::ofstream(definition, std::ios::binary) << broken;
  const fs::path dir = out_->path().toStdString();
  const fs::path target = dir / "impresso.pdf";
  // As the file exists, the dialog may ask whether to replace it; print_to_file() answers yes, and
  // the content still has to survive the failed run.
  std::ofstream(target, std::ios::binary) << "the previous printout";

  auto message = std::make_shared<QString>();
  print_to_file(target, message);
  QTest::mouseClick(&host_->peer("sbtPrint"), Qt::LeftButton);
  QTRY_VERIFY(!message->isEmpty());
  // Put back before the checks, since a failing one returns at once and the later tests use the
  // same copy.
  std::ofstream(definition, std::ios::binary) << good;
  // The table's name in the message shows that the database's own reason reaches the user.
  QVERIFY2(message->contains(QStringLiteral("NAO_EXISTE")), qPrintable(*message));
  QCOMPARE(read_file(target), std::string("the previous printout"));
  QCOMPARE(names_in(dir), std::vector<std::string>{"impresso.pdf"});
}

void DesktopPrintTest::a_refusing_queue_is_an_error() {
  // The test needs a working print service; the text of unavailable() says why there is none and
  // becomes the reason for the skip.
  if (!service_->unavailable().empty()) QSKIP(service_->unavailable().c_str());
  const auto queue = QString::fromStdString(service_->add_queue("desktop-refusing"));
  // The queue remains in the list of printers but takes no jobs; the text after -r is the reason
  // the message has to repeat.
  QVERIFY(print_test::shell("cupsreject -r 'Sem papel' " + queue.toStdString()).first);
  type_period();
  auto message = std::make_shared<QString>();
  on_next_modal([queue, message](QWidget& modal) {
    auto* dialog = dynamic_cast<QPrintDialog*>(&modal);
    if (dialog == nullptr) return false;
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    // findText() gives -1 for a queue the dialog does not list; without this check no printer
    // would be selected.
    if (printers == nullptr || printers->findText(queue) < 0) return false;
    printers->setCurrentIndex(printers->findText(queue));
    on_next_modal([message](QWidget& inner) {
      auto* box = dynamic_cast<QMessageBox*>(&inner);
      if (box == nullptr) return false;
      *message = box->text();
      box->button(QMessageBox::Ok)->click();
      return true;
    });
    dialog->accept();
    return true;
  });
  QTest::mouseClick(&host_->peer("sbtPrint"), Qt::LeftButton);
  QTRY_VERIFY(!message->isEmpty());
  QVERIFY2(message->contains(QStringLiteral("não está aceitando trabalhos: Sem papel")), qPrintable(*message));
  // A refused job must not be recorded as an output, whether or not the run itself was.
  QVERIFY(host_->screen().LastRun() == nullptr || host_->screen().LastRun()->outputs.empty());
}

void DesktopPrintTest::labels_with_no_row_print_nothing() {
  // A month with no prescription: the labels' query finds no row.
  vcl::Application().Dispatch([&] {
    host_->screen().depIni.Text("01/01/2001");
    host_->screen().depFin.Text("31/01/2001");
    const auto& items = host_->screen().cbbReportNames.Items();
    // If no entry has this name the selection stays as it was, which the check after the dispatch
    // catches.
    for (std::size_t i = 0; i < items.size(); ++i)
      if (items[i] == "Etiquetas de administração") host_->screen().cbbReportNames.ItemIndex(static_cast<int>(i));
  });
  QCOMPARE(host_->screen().cbbReportNames.Text(), std::string("Etiquetas de administração"));
  const fs::path dir = out_->path().toStdString();
  auto message = std::make_shared<QString>();
  // The file does not exist yet, so there is nothing to replace and the first box is the message
  // itself.
  print_to_file(dir / "etiquetas.pdf", message);
  QTest::mouseClick(&host_->peer("sbtPrint"), Qt::LeftButton);
  QTRY_VERIFY(!message->isEmpty());
  QCOMPARE(*message, QStringLiteral("Nenhuma etiqueta a imprimir: nenhum registro atende aos filtros."));
  // No blank sheet, and nothing said to be sent.
  QVERIFY(names_in(dir).empty());
  QVERIFY(host_->screen().LastRun() == nullptr || host_->screen().LastRun()->outputs.empty());
  // The status bar is checked too, since a success shown there would contradict the message.
  QVERIFY(!host_->window.statusBar()->currentMessage().startsWith(QStringLiteral("Relatório enviado")));
}

QTEST_MAIN(DesktopPrintTest)
#include "desktop_print_test.moc"
