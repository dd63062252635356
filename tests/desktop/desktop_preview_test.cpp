// The preview window: pages from the run's spool as they are viewed, page
// setup laid out again from it, print and save from it without a second
// query, and a progress window that says its pass, closes with its run and
// reports a cancel as information. Real key and mouse events throughout.
#include <QAccessible>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinterInfo>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "apps/desktop/report_preview_window.h"
#include "apps/desktop/user_actions.h"
#include "desktop_fixture.h"
#include "read_file.h"

using desktop_test::on_next_modal;

namespace {

using test_support::read_file;

namespace fs = std::filesystem;

}  // namespace

// One host and one copy of the report definitions serve the whole class, while the screen and the
// output directory are new for each test. The answers given to modal windows only record what they
// see and the test body asserts it afterwards, because a failed QVERIFY leaves the function it
// stands in, which inside an answer would be the lambda.
class DesktopPreviewTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void cleanupTestCase();
  void preview_pages_on_demand_from_one_query();
  void print_and_save_from_the_preview_use_the_same_rows();
  void cancel_is_information_and_closes_the_progress();
  void preview_reads_by_ear_and_by_keys();

 private:
  void type_period();
  // Needs a finished run: LastRun() is dereferenced unchecked, so call it only once a preview has
  // been shown.
  std::size_t queries_run() const { return host_->screen().LastRun()->queries.size(); }
  // Declared before the host so that the host is destroyed first, also when cleanupTestCase() is
  // not reached.
  std::unique_ptr<desktop_test::ReportsCopy> reports_;
  std::unique_ptr<desktop_test::DesktopHost> host_;
  std::unique_ptr<QTemporaryDir> out_;
};

void DesktopPreviewTest::initTestCase() {
  reports_ = std::make_unique<desktop_test::ReportsCopy>();
  host_ = std::make_unique<desktop_test::DesktopHost>(reports_->dir());
  // The first test compares the preview's size with this window's size.
  host_->window.resize(1000, 700);
  QVERIFY(QTest::qWaitForWindowExposed(&host_->window));
}

// The main window has to be active before the menu entry is chosen, and the screen's window
// exposed before a test clicks in it.
void DesktopPreviewTest::init() {
  out_ = std::make_unique<QTemporaryDir>();
  host_->window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&host_->window));
  host_->open_screen();
  QVERIFY(host_->screen_open());
  QVERIFY(QTest::qWaitForWindowExposed(&host_->screen_window()));
}

void DesktopPreviewTest::cleanup() {
  // Goes first: the answers hold references to the test function's locals, which no longer exist
  // here.
  desktop_test::forget_modal_answers();
  // The cancel test sets this delay to 0; the other tests run with 500 ms.
  host_->reports.set_progress_delay(std::chrono::milliseconds(500));
  host_->close_screen();
  QTRY_VERIFY(!host_->screen_open());
}

void DesktopPreviewTest::cleanupTestCase() {
  host_.reset();
  reports_.reset();
}

// Sets the period, day first, to the whole of December 2026, which gives the report more than one
// page. The values are written inside Dispatch, without key events.
void DesktopPreviewTest::type_period() {
  vcl::Application().Dispatch([&] {
    host_->screen().depIni.Text("01/12/2026");
    host_->screen().depFin.Text("31/12/2026");
  });
}

namespace {

// What the preview showed, read inside its event loop.
struct Seen {
  bool progress_gone{false};
  QSize size;
  // What the title bar and borders add around size(); the expected size has to leave room for it
  // on the screen.
  QSize frame_extra;
  int image_width{0}, viewport_width{0};
  int pages{0}, portrait_pages{0};
  int after_page_down{0}, after_ctrl_end{0}, after_first{0};
  bool second_page_differs{false};
  bool portrait_is_tall{false};
  std::size_t queries{0};
};

// Keys reach the window's shortcuts once it is the active window (the
// offscreen platform, unlike a window manager, does not activate a new
// modal window by itself).
bool activated(QWidget& window) {
  QApplication::setActiveWindow(&window);
  return QTest::qWaitForWindowActive(&window);
}

// Takes the third space-separated field of the count label. A text with fewer fields, or with a
// third one that is not a plain number, gives 0, which the page checks then reject.
int pages_in(desktop::ReportPreviewWindow& window) {
  return window.findChild<QLabel*>(QStringLiteral("previewCount"))->text().section(QLatin1Char(' '), 2, 2).toInt();
}

// Goes from an action's object name to the tool button that shows it, since a mouse click needs a
// widget and an action is none. Gives null when the action does not exist or no tool bar holds it.
QToolButton* button_of(desktop::ReportPreviewWindow& window, const char* name) {
  auto* action = window.findChild<QAction*>(QString::fromLatin1(name));
  if (action == nullptr) return nullptr;
  for (auto* bar : window.findChildren<QToolBar*>())
    if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action))) return button;
  return nullptr;
}

}  // namespace

void DesktopPreviewTest::preview_pages_on_demand_from_one_query() {
  type_period();
  Seen seen;
  bool done = false;
  on_next_modal([&](QWidget& modal) {
    auto* window = dynamic_cast<desktop::ReportPreviewWindow*>(&modal);
    // The answer is refused with false until the modal window is the preview and is active; the
    // keys sent below would not reach its shortcuts earlier.
    if (window == nullptr || !activated(*window)) return false;
    seen.progress_gone = host_->reports.progress_dialog() == nullptr;
    seen.size = window->size();
    seen.frame_extra = window->frameGeometry().size() - window->size();
    auto* area = window->findChild<QScrollArea*>(QStringLiteral("previewArea"));
    auto* image = window->findChild<QLabel*>(QStringLiteral("previewImage"));
    seen.image_width = image->width();
    seen.viewport_width = area->viewport()->width();
    seen.pages = pages_in(*window);
    // Kept as an image so that the comparison after Page Down is by pixels, not by pixmap handle.
    const QImage first = image->pixmap().toImage();
    QTest::keyClick(window, Qt::Key_PageDown);
    seen.after_page_down = window->current_page();
    seen.second_page_differs = image->pixmap().toImage() != first;
    QTest::keyClick(window, Qt::Key_End, Qt::ControlModifier);
    seen.after_ctrl_end = window->current_page();
    QTest::mouseClick(button_of(*window, "previewFirst"), Qt::LeftButton);
    seen.after_first = window->current_page();
    // Portrait: laid out again from the spool.
    QTest::mouseClick(window->findChild<QRadioButton*>(QStringLiteral("previewPortrait")), Qt::LeftButton);
    // Read straight after the click with no wait between, so the new layout has to be complete
    // when the click returns.
    seen.portrait_pages = pages_in(*window);
    seen.portrait_is_tall = image->height() > image->width();
    // Counted after the change of orientation: a layout that went back to the database would show
    // here as a second query.
    seen.queries = queries_run();
    QTest::keyClick(window, Qt::Key_Escape);
    done = true;
    return true;
  });
  // The answer above is registered before this click, because it has to run inside the event loop
  // of the window the click leads to.
  QTest::mouseClick(&host_->peer("sbtPreview"), Qt::LeftButton);
  QTRY_VERIFY(done);
  QVERIFY(seen.progress_gone);
  // As large as the main window, within the screen, at fit width.
  QCOMPARE(seen.size, host_->window.size().boundedTo(QApplication::primaryScreen()->availableGeometry().size() -
                                                     seen.frame_extra));
  // Fit to width is accepted from just over 80% of the viewport up to its full width: in a
  // viewport of 960 pixels, an image of 769 to 960.
  QVERIFY2(seen.image_width > seen.viewport_width * 8 / 10 && seen.image_width <= seen.viewport_width,
           qPrintable(QStringLiteral("%1 in %2").arg(seen.image_width).arg(seen.viewport_width)));
  // The checks that follow need a second page to turn to.
  QVERIFY(seen.pages > 1);
  QCOMPARE(seen.after_page_down, 2);
  QVERIFY(seen.second_page_differs);
  QCOMPARE(seen.after_ctrl_end, seen.pages);
  QCOMPARE(seen.after_first, 1);
  // Taller pages hold more lines.
  QVERIFY2(seen.portrait_pages < seen.pages, qPrintable(QString::number(seen.portrait_pages)));
  QVERIFY(seen.portrait_is_tall);
  QCOMPARE(seen.queries, std::size_t{1});
  // Turning pages and changing the orientation add no further output to the run.
  QCOMPARE(host_->screen().LastRun()->outputs, std::vector<std::string>{"preview"});
}

// Nests the answers as the dialogs nest: the preview's answer registers one for the file dialog,
// sends Ctrl+S, then registers one for the print dialog and sends Ctrl+P. Each is registered
// before its key, since the key press can run the whole dialog before it returns.
void DesktopPreviewTest::print_and_save_from_the_preview_use_the_same_rows() {
  type_period();
  const fs::path dir = out_->path().toStdString();
  const fs::path saved = dir / "salvo.pdf";
  const fs::path printed = dir / "impresso.pdf";
  QString proposed, document_name;
  bool done = false;
  on_next_modal([&](QWidget& modal) {
    auto* window = dynamic_cast<desktop::ReportPreviewWindow*>(&modal);
    if (window == nullptr || !activated(*window)) return false;
    // Save as PDF: the file dialog, then the pages from the spool.
    on_next_modal([&](QWidget& inner) {
      auto* dialog = dynamic_cast<QFileDialog*>(&inner);
      if (dialog == nullptr) return false;
      desktop_test::choose_file(*dialog, QString::fromStdString(saved.string()));
      // accept() is protected in QFileDialog but public in QDialog, hence the cast.
      static_cast<QDialog*>(dialog)->accept();
      return true;
    });
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    // Print: without a system printer the dialog proposes the PDF file.
    on_next_modal([&](QWidget& inner) {
      auto* dialog = dynamic_cast<QPrintDialog*>(&inner);
      if (dialog == nullptr) return false;
      auto* file_name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
      if (file_name == nullptr) return false;
      // Read before the printer entry is changed and the field overwritten, or the proposal would
      // be lost.
      proposed = file_name->text();
      document_name = dialog->printer()->docName();
      auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
      printers->setCurrentIndex(printers->count() - 1);  // "Print to File (PDF)"
      file_name->setText(QString::fromStdString(printed.string()));
      dialog->accept();
      return true;
    });
    // The file dialog took the activation, and Ctrl+P reaches the shortcut only when the preview
    // has it again.
    if (!activated(*window)) return false;
    QTest::keyClick(window, Qt::Key_P, Qt::ControlModifier);
    window->reject();
    done = true;
    return true;
  });
  QTest::mouseClick(&host_->peer("sbtPreview"), Qt::LeftButton);
  QTRY_VERIFY(done);
  // A PDF starts with these five bytes. A shorter or empty file makes the comparison fail without
  // an exception, as substr(0, 5) returns whatever there is.
  QCOMPARE(read_file(saved).substr(0, 5), std::string("%PDF-"));
  QCOMPARE(read_file(printed).substr(0, 5), std::string("%PDF-"));
  // Two documents and the preview itself still come from a single query.
  QCOMPARE(queries_run(), std::size_t{1});
  QVERIFY2(!document_name.contains(QLatin1Char('/')), qPrintable(document_name));
  // With a system printer installed the dialog need not start on the file entry, so the proposal
  // is checked only without one. The expected path lies in the current directory.
  if (QPrinterInfo::availablePrinters().isEmpty()) {
    QCOMPARE(proposed, QString::fromStdString(fs::absolute("VMQ350.pdf").string()));
  }
}

void DesktopPreviewTest::cancel_is_information_and_closes_the_progress() {
  type_period();
  // A query long enough to be cancelled while it is read: the month's rows
  // a few hundred times over.
  const fs::path definition = reports_->dir() / "VMQ350.json";
  // Kept to put the definition back, as the copy is shared by all tests of the class.
  const std::string good = read_file(definition);
  std::string slow = good;
  const std::string from = "FROM PRESCDIETA P ";
  // The recursive query counts from 1 to 400 and the cross join pairs each row with each number,
  // so 10 rows become 4000. The search resumes one character after the last match, and the
  // inserted text does not contain the searched one, so the loop ends.
  for (auto at = slow.find(from); at != std::string::npos; at = slow.find(from, at + 1)) {
    slow.insert(at + from.size(),
                "CROSS JOIN (WITH RECURSIVE N(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM N WHERE I < 400) "
                "SELECT I FROM N) REPETICAO ");
  }
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // the click makes the program read it.
  std::ofstream(definition, std::ios::binary) << slow;
  // Without a delay the progress window appears even if the reading is quick, and there is
  // something to cancel.
  host_->reports.set_progress_delay(std::chrono::milliseconds(0));

  QString label, text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  on_next_modal(
      [&](QWidget& modal) {
        auto* progress = dynamic_cast<QProgressDialog*>(&modal);
        if (progress == nullptr) return false;
        label = progress->labelText();
        // Registered before the cancel click, which is what brings up the message box.
        on_next_modal([&](QWidget& inner) {
          auto* box = dynamic_cast<QMessageBox*>(&inner);
          if (box == nullptr) return false;
          icon = box->icon();
          text = box->text();
          QTest::keyClick(box, Qt::Key_Return);
          return true;
        });
        // The push button of a QProgressDialog is its cancel button.
        QTest::mouseClick(progress->findChild<QPushButton*>(), Qt::LeftButton);
        return true;
      },
      20000);
  QTest::mouseClick(&host_->peer("sbtPreview"), Qt::LeftButton);
  // The text is recorded after the icon, so once it is filled both are known. The wait is 20
  // seconds because the query is slow by design.
  QTRY_VERIFY_WITH_TIMEOUT(!text.isEmpty(), 20000);
  // Restored ahead of the checks, because a failing one leaves the function at once.
  std::ofstream(definition, std::ios::binary) << good;
  QVERIFY2(label.startsWith(QStringLiteral("Lendo…")), qPrintable(label));
  QCOMPARE(text, QStringLiteral("Geração do relatório cancelada."));
  QCOMPARE(icon, QMessageBox::Information);
  QVERIFY(host_->reports.progress_dialog() == nullptr);

  // Painting pages says so, without starting the count again.
  QString painting;
  // The label is read inside the action, as the progress window is gone when the action ends. The
  // delay is still 0 here, so the window exists as soon as page_progress() returns.
  desktop::run_user_action([&] {
    host_->reports.page_progress(3, 12);
    if (auto* dialog = host_->reports.progress_dialog()) painting = dialog->labelText();
  });
  QVERIFY2(painting.startsWith(QStringLiteral("Paginando página 3…")), qPrintable(painting));
  QVERIFY(host_->reports.progress_dialog() == nullptr);
}

// What a screen reader says of the preview's tools, and the keys of the
// orientation pair.
void DesktopPreviewTest::preview_reads_by_ear_and_by_keys() {
  type_period();
  QString page_name, page_total, tooltips;
  // A starting value that fails the check if the answer never sets it.
  QAccessible::Role portrait_role = QAccessible::NoRole;
  bool exclusive = false, by_key = false, by_arrow = false, all_tools_in_sight = false;
  int pages = 0;
  bool done = false;
  on_next_modal([&](QWidget& modal) {
    auto* window = dynamic_cast<desktop::ReportPreviewWindow*>(&modal);
    if (window == nullptr || !activated(*window)) return false;
    pages = pages_in(*window);
    // One hidden tool is enough to turn this false; a tool bar too narrow for its tools hides
    // those it moves to the overflow menu.
    all_tools_in_sight = true;
    for (auto* bar : window->findChildren<QToolBar*>())
      for (QAction* action : bar->actions())
        if (QWidget* tool = bar->widgetForAction(action); tool != nullptr && !tool->isVisible())
          all_tools_in_sight = false;
    QAccessibleInterface* box =
        QAccessible::queryAccessibleInterface(window->findChild<QSpinBox*>(QStringLiteral("previewPage")));
    page_name = box->text(QAccessible::Name);
    page_total = box->text(QAccessible::Description);
    for (QAction* action : window->findChildren<QAction*>()) tooltips += action->toolTip();
    auto* portrait = window->findChild<QRadioButton*>(QStringLiteral("previewPortrait"));
    auto* landscape = window->findChild<QRadioButton*>(QStringLiteral("previewLandscape"));
    portrait_role = QAccessible::queryAccessibleInterface(portrait)->role();
    // True only when exactly one of the two is checked.
    exclusive = portrait->isChecked() != landscape->isChecked();
    // Alt and the letter choose; the arrows move within the pair.
    const bool was_landscape = landscape->isChecked();
    // Alt+R chooses portrait and Alt+P landscape. The key sent is that of the orientation not in
    // use, so a key without effect cannot pass.
    QTest::keyClick(window, was_landscape ? Qt::Key_R : Qt::Key_P, Qt::AltModifier);
    // The access key clicks the button as a click shows, a moment later.
    by_key = QTest::qWaitFor([&] { return landscape->isChecked() != was_landscape; }) &&
             portrait->isChecked() == was_landscape;
    // The button just chosen gets the focus, because arrows act on the focused radio button.
    // Starting in landscape: Alt+R checks portrait, then Right from portrait checks landscape
    // again, so by_arrow compares with the state at the start.
    QRadioButton* now = was_landscape ? portrait : landscape;
    now->setFocus();
    QTest::keyClick(now, was_landscape ? Qt::Key_Right : Qt::Key_Left);
    by_arrow = landscape->isChecked() == was_landscape;
    QTest::keyClick(window, Qt::Key_Escape);
    done = true;
    return true;
  });
  QTest::mouseClick(&host_->peer("sbtPreview"), Qt::LeftButton);
  QTRY_VERIFY(done);
  QCOMPARE(page_name, QStringLiteral("Página"));
  // The total is written in the user's locale, so the expected text is formatted the same way.
  QCOMPARE(page_total, QStringLiteral("de %1").arg(QLocale().toString(pages)));
  QVERIFY2(!tooltips.contains(QLatin1Char('&')), qPrintable(tooltips));
  // Also shows that tooltips were collected at all; an empty string would pass the check for '&'.
  QVERIFY(tooltips.contains(QStringLiteral("Imprimir...")));
  QCOMPARE(portrait_role, QAccessible::RadioButton);
  QVERIFY2(all_tools_in_sight, "a tool is out of sight, in the tool bar's overflow");
  QVERIFY(exclusive);
  QVERIFY(by_key);
  QVERIFY(by_arrow);
}

// The class is declared in a .cpp file, so the moc output has to be included after it.
QTEST_MAIN(DesktopPreviewTest)
#include "desktop_preview_test.moc"
