// The screen's window and dialogs as users meet them: Qt's own texts in
// Portuguese, where Save As starts and what the status bar says after an
// output, a form that fits the platform's font (and scrolls in a smaller
// window), the program's icon, whole dialog titles, and the designer that
// asks before it drops edits. Real events on the real widgets.
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fstream>
#include <memory>
#include <sstream>

#include "apps/desktop/column_format_names.h"
#include "apps/desktop/report_designer_window.h"
#include "desktop_fixture.h"
#include "read_file.h"
#include "screen_test_case.h"

using desktop_test::active_control;
using desktop_test::on_next_modal;

namespace {

using test_support::read_file;

// A window's title fits in it: the frame's buttons and margins take about
// this much beside the text.
constexpr int kTitleRoom = 120;

// Measured in the window's own font: a title 200 pixels wide needs a window of at least 320.
bool title_fits(const QWidget& window) {
  return window.fontMetrics().horizontalAdvance(window.windowTitle()) + kTitleRoom <= window.width();
}

}  // namespace

// The base class opens a fresh screen before a test function and closes it afterwards, but the
// host, the copied reports and the application's font last for the whole case. A test that changes
// one of those puts it back before its checks, since a failed check returns at once. Dialogs are
// driven by handlers set with on_next_modal before the keys that open them. A handler returns
// false while its dialog is not ready, gathers what it sees in local variables and closes the
// dialog; the test compares the values afterwards.
class WindowTest : public desktop_test::ScreenTestCase {
  Q_OBJECT

 private slots:
  void qt_dialogs_speak_portuguese();
  void save_as_starts_where_the_last_one_ended();
  void print_tells_where_the_pages_went();
  void status_is_announced_and_goes_with_the_screen();
  void masked_field_opens_its_edit_menu();
  // QtTest pairs the two by name: the _data function makes the rows, and the test runs once for
  // each row, with its own init() and cleanup().
  void no_control_is_clipped_data();
  void no_control_is_clipped();
  void small_window_scrolls_to_the_focus();
  void windows_carry_the_program_icon();
  void designer_formats_in_portuguese();
  void designer_asks_before_dropping_edits_data();
  void designer_asks_before_dropping_edits();
  void designer_shows_sql_wrapped_under_the_variant_title();

 private:
  void give_period();
  // Opens the designer with Ctrl+E and runs `inside` with it.
  void in_designer(std::function<void(desktop::ReportDesignerWindow&)> inside);
};

// The period from 1 to 30 November 2026, typed by the tests that save or print before they ask for
// output.
void WindowTest::give_period() {
  desktop_test::type_into(host(), "depIni", QStringLiteral("01112026"));
  desktop_test::type_into(host(), "depFin", QStringLiteral("30112026"));
}

// `inside` runs while the designer is open and has to close it, or the wait for no modal window at
// the end fails. A failed check here leaves only this helper: the calling test goes on, so it
// still restores the files it changed and then fails on its own values.
void WindowTest::in_designer(std::function<void(desktop::ReportDesignerWindow&)> inside) {
  bool ran = false;
  on_next_modal([&ran, inside](QWidget& modal) {
    auto* designer = dynamic_cast<desktop::ReportDesignerWindow*>(&modal);
    // Keys sent by `inside` need the designer to be the active window, not merely the modal one.
    if (designer == nullptr || QApplication::activeWindow() != designer) return false;
    inside(*designer);
    ran = true;
    return true;
  });
  desktop_test::press_keys(host(), QKeySequence(Qt::CTRL | Qt::Key_E));
  QTRY_VERIFY(ran);
  // The designer has to be gone before the caller reads the definition file or opens something
  // else.
  QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
}

// The file dialog in Portuguese, down to its question before a file is
// replaced; the title whole.
void WindowTest::qt_dialogs_speak_portuguese() {
  give_period();
  QTemporaryDir out;
  const QString existing = out.filePath(QStringLiteral("mapa.pdf"));
  // An empty file takes the name beforehand, so the dialog has something to ask about. That it is
  // still empty at the end shows that the answer No wrote nothing.
  QFile(existing).open(QIODevice::WriteOnly);
  QString label;
  QString cancel;
  QString question;
  bool title_whole = false;
  on_next_modal([&](QWidget& modal) {
    auto* dialog = dynamic_cast<QFileDialog*>(&modal);
    if (dialog == nullptr || QApplication::activeWindow() != dialog) return false;
    title_whole = title_fits(*dialog) && dialog->windowTitle() == QStringLiteral("Salvar relatório como");
    if (auto* name_label = dialog->findChild<QLabel*>(QStringLiteral("fileNameLabel"))) label = name_label->text();
    if (auto* box = dialog->findChild<QDialogButtonBox*>())
      if (auto* button = box->button(QDialogButtonBox::Cancel)) cancel = button->text();
    // Set from inside the first handler, before Return is pressed, because the question opens on
    // top of the file dialog while that one is still running.
    on_next_modal([&](QWidget& inner) {
      auto* box = dynamic_cast<QMessageBox*>(&inner);
      if (box == nullptr) return false;
      question = box->text();
      box->button(QMessageBox::No)->click();
      return true;
    });
    // The whole path goes into the name field, so the folder the dialog started in does not
    // matter.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    name->selectAll();
    QTest::keyClicks(name, existing);
    QTest::keyClick(name, Qt::Key_Return);
    // The inner handler fills in the question when it answers it. Until then the file dialog must
    // stay open, as rejecting it would take the question away.
    if (!QTest::qWaitFor([&] { return !question.isEmpty(); })) return false;
    static_cast<QDialog*>(dialog)->reject();
    return true;
  });
  desktop_test::press_keys(host(), QKeySequence(Qt::CTRL | Qt::Key_S));
  QTRY_VERIFY(!question.isEmpty());
  QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
  QVERIFY(title_whole);
  QCOMPARE(cancel, QStringLiteral("Cancelar"));
  QVERIFY2(label.contains(QStringLiteral("arquivo"), Qt::CaseInsensitive), qPrintable(label));
  QVERIFY2(question.contains(QStringLiteral("já existe")), qPrintable(question));
  QCOMPARE(read_file(existing.toStdString()), std::string());
}

void WindowTest::save_as_starts_where_the_last_one_ended() {
  give_period();
  QTemporaryDir out;
  const QString chosen = out.filePath(QStringLiteral("mapa.csv"));
  on_next_modal([&](QWidget& modal) {
    auto* dialog = dynamic_cast<QFileDialog*>(&modal);
    if (dialog == nullptr || QApplication::activeWindow() != dialog) return false;
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    name->selectAll();
    QTest::keyClicks(name, chosen);
    QTest::keyClick(name, Qt::Key_Return);
    return true;
  });
  desktop_test::press_keys(host(), QKeySequence(Qt::CTRL | Qt::Key_S));
  // The message appears once the report is written, so waiting for it also makes the check for the
  // file below hold.
  QTRY_COMPARE(host().window.statusBar()->currentMessage(), QStringLiteral("Relatório salvo em ") + chosen);
  QVERIFY(QFile::exists(chosen));

  // The next Save As proposes the same folder and format.
  QString folder;
  QString filter;
  QString name_text;
  on_next_modal([&](QWidget& modal) {
    auto* dialog = dynamic_cast<QFileDialog*>(&modal);
    if (dialog == nullptr || QApplication::activeWindow() != dialog) return false;
    // These are read before the dialog is rejected, while it still shows what it proposed.
    folder = dialog->directory().absolutePath();
    filter = dialog->selectedNameFilter();
    name_text = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
    static_cast<QDialog*>(dialog)->reject();
    return true;
  });
  desktop_test::press_keys(host(), QKeySequence(Qt::CTRL | Qt::Key_S));
  QTRY_VERIFY(!folder.isEmpty());
  // Both sides go through QDir, so a difference in how the path is written does not count as
  // another folder.
  QCOMPARE(folder, QDir(out.path()).absolutePath());
  QVERIFY2(filter.contains(QStringLiteral("csv"), Qt::CaseInsensitive), qPrintable(filter));
  // The name is the report's own and just the format is carried over: after mapa.csv the proposal
  // is VMQ350.csv, not mapa.csv.
  QCOMPARE(name_text, QStringLiteral("VMQ350.csv"));
  // Cancelled: the message of the last save stays.
  QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
  QCOMPARE(host().window.statusBar()->currentMessage(), QStringLiteral("Relatório salvo em ") + chosen);
}

void WindowTest::status_is_announced_and_goes_with_the_screen() {
  give_period();
  QTemporaryDir out;
  const QString chosen = out.filePath(QStringLiteral("mapa.csv"));
  on_next_modal([&](QWidget& modal) {
    auto* dialog = dynamic_cast<QFileDialog*>(&modal);
    if (dialog == nullptr || QApplication::activeWindow() != dialog) return false;
    desktop_test::choose_file(*dialog, chosen);
    // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
    // virtual, so the file dialog's own version still runs.
    static_cast<QDialog*>(dialog)->accept();
    return true;
  });
  desktop_test::press_keys(host(), QKeySequence(Qt::CTRL | Qt::Key_S));
  const QString said = QStringLiteral("Relatório salvo em ") + chosen;
  QTRY_COMPARE(host().window.statusBar()->currentMessage(), said);
  // Also a notification, which a screen reader speaks as it appears.
  auto* announcement = host().window.statusBar()->findChild<QLabel*>(QStringLiteral("statusAnnouncement"));
  // The label has to exist before its accessible node is asked for. The node's name must be the
  // same text as the status bar's, so that a screen reader says what the others read.
  QVERIFY(announcement != nullptr);
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(announcement);
  QCOMPARE(node->role(), QAccessible::Notification);
  QCOMPARE(node->text(QAccessible::Name), said);
  QVERIFY(announcement->isVisible());
  // Ctrl+F4 closes the screen, and its last word goes with it.
  desktop_test::press_keys(host(), QKeySequence(Qt::CTRL | Qt::Key_F4));
  QTRY_VERIFY(!host().screen_open());
  QCOMPARE(host().window.statusBar()->currentMessage(), QStringLiteral("Pronto"));
  // Opened again so that cleanup() finds a screen to close, as it does after the other tests.
  host().open_screen();
  QTRY_VERIFY(host().screen_open());
}

void WindowTest::masked_field_opens_its_edit_menu() {
  QWidget& field = host().peer("medFilial");
  bool offered = false;
  // A menu is a popup, not a modal window: it is looked for while it runs.
  QTimer look;
  // The timer looks every 10 milliseconds and keeps ticking even if the menu holds up the
  // sendEvent below in its own event loop; closing the menu then lets that call return. Being
  // declared after `offered`, the timer is destroyed first, so no tick can write to a variable
  // that is gone.
  look.setInterval(10);
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (menu == nullptr || menu->objectName() != QStringLiteral("editMenu")) return;
    QStringList texts;
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) texts << action->text();
    // The lists must be equal in order and in the & that marks the shortcut letter, so an extra
    // command such as Cut would fail too. Separators were left out above.
    offered =
        texts == QStringList{QStringLiteral("&Copiar"), QStringLiteral("C&olar"), QStringLiteral("Selecionar &tudo")};
    menu->close();
  });
  look.start();
  // The event carries the same point twice, within the field and on the screen; the second is
  // where a menu would usually open.
  QContextMenuEvent right_click(QContextMenuEvent::Mouse, QPoint(4, field.height() / 2),
                                field.mapToGlobal(QPoint(4, field.height() / 2)));
  QApplication::sendEvent(&field, &right_click);
  QTRY_VERIFY(offered);
}

void WindowTest::print_tells_where_the_pages_went() {
  give_period();
  QTemporaryDir out;
  const QString target = out.filePath(QStringLiteral("impresso.pdf"));
  on_next_modal([&](QWidget& modal) {
    auto* dialog = dynamic_cast<QPrintDialog*>(&modal);
    if (dialog == nullptr) return false;
    auto* printers = dialog->findChild<QComboBox*>(QStringLiteral("printers"));
    // Both widgets are found by their object names inside Qt's own print dialog. Without them the
    // handler returns false and leaves the dialog untouched.
    auto* file_name = dialog->findChild<QLineEdit*>(QStringLiteral("filename"));
    if (printers == nullptr || file_name == nullptr) return false;
    printers->setCurrentIndex(printers->count() - 1);  // the file "printer" comes last
    file_name->setText(target);
    dialog->accept();
    return true;
  });
  desktop_test::press_keys(host(), QKeySequence(Qt::CTRL | Qt::Key_P));
  // Printing to a file names that file in the message, where a save says "salvo em".
  QTRY_COMPARE(host().window.statusBar()->currentMessage(), QStringLiteral("Relatório enviado para ") + target);
  QVERIFY(QFile::exists(target));
}

void WindowTest::no_control_is_clipped_data() {
  QTest::addColumn<double>("points");  // 0: the platform's default size
  QTest::newRow("default font") << 0.0;
  QTest::newRow("large font") << 13.0;
}

// Every control lies inside its parent and shows its whole text, at the
// platform's font and at a larger one.
void WindowTest::no_control_is_clipped() {
  QFETCH(double, points);
  // Kept so that it can be put back: the font belongs to the application and would otherwise reach
  // the tests that follow.
  const QFont platform = QApplication::font();
  if (points > 0) {
    // init() has already opened the screen at the default font. It is closed and opened again so
    // that the form is laid out with the larger one.
    host().close_screen();
    QFont larger = platform;
    larger.setPointSizeF(points);
    QApplication::setFont(larger);
    host().open_screen();
    QTRY_VERIFY(host().screen_open());
  }
  QStringList clipped;
  const auto& view = host().view();
  for (QWidget* widget : view.findChildren<QWidget*>()) {
    // Widgets without a control behind them, such as the inner parts of a composite one, are
    // passed over. isVisibleTo asks whether the widget shows when the view does, so a control
    // hidden on purpose is not counted as clipped.
    const vcl::TControl* control = view.control_of(widget);
    if (control == nullptr || !widget->isVisibleTo(&view)) continue;
    const QString name = widget->objectName();
    const QWidget* parent = widget->parentWidget();
    // The description tucks the panels' outer bevel under their parent's
    // edge on purpose (a negative position).
    const bool tucked = control->Left() < 0 || control->Top() < 0;
    // A child's geometry is in its parent's coordinates, and the parent's own rectangle starts at
    // 0,0. In a parent 100 wide, a control at 80 with a width of 30 ends at 110 and is reported.
    if (parent != nullptr && !tucked && !parent->rect().contains(widget->geometry()))
      clipped << name + QStringLiteral(" (outside)");
    // Stays 0 for widgets other than labels, radio buttons and group boxes, so those pass the
    // width check below. The first two give their own size hint; a group box is measured by its
    // title plus 8 pixels, so a title of 90 needs 98.
    int needed = 0;
    if (auto* label = qobject_cast<QLabel*>(widget)) needed = label->sizeHint().width();
    if (auto* radio = qobject_cast<QRadioButton*>(widget)) needed = radio->sizeHint().width();
    if (auto* group = qobject_cast<QGroupBox*>(widget))
      needed = QFontMetrics(group->font()).horizontalAdvance(group->title()) + 8;
    if (needed > widget->width()) clipped << name;
  }
  // Put back before the checks, because a failed QVERIFY2 returns from the function. The offenders
  // were gathered in a list so that one failure names them together.
  QApplication::setFont(platform);
  QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral(", "))));
  // The window also has to be wide enough for the form, so that no sideways scrolling is needed at
  // either font size.
  QTRY_VERIFY(host().screen_window().scroll_area().viewport()->width() >= host().view().width());
}

void WindowTest::small_window_scrolls_to_the_focus() {
  auto& window = host().screen_window();
  // Half the size in both directions makes the form too wide and too tall, so both scroll bars
  // have to appear.
  window.resize(window.width() / 2, window.height() / 2);
  QScrollArea& scroll = window.scroll_area();
  QTRY_VERIFY(scroll.horizontalScrollBar()->isVisible() && scroll.verticalScrollBar()->isVisible());
  // Tab goes on to fields out of sight; the form scrolls to show each.
  desktop_test::focus_peer(host(), "depFin");
  desktop_test::press_keys(host(), QKeySequence(Qt::Key_Tab));
  // Waits for the focus to arrive first; the position checked next means something only once this
  // field is the active one.
  QTRY_COMPARE(active_control(host()), std::string("medHoraIni"));
  QWidget& field = host().peer("medHoraIni");
  // Where the caret is shows.
  QTRY_VERIFY(scroll.viewport()->rect().contains(field.mapTo(scroll.viewport(), field.rect().center())));
}

void WindowTest::windows_carry_the_program_icon() {
  QVERIFY(QFile::exists(QStringLiteral(":/vmq35000.svg")));
  for (const QIcon& icon :
       {QApplication::windowIcon(), host().window.windowIcon(), host().screen_window().windowIcon()}) {
    // An icon made from a file name counts as not null even when its picture can not be read, so
    // the next check has a 32 × 32 pixmap drawn from it.
    QVERIFY(!icon.isNull());
    QVERIFY(!icon.pixmap(32, 32).isNull());
  }
}

// The "Formato" column speaks Portuguese and is edited from a list; the
// saved definition keeps its own names.
void WindowTest::designer_formats_in_portuguese() {
  const std::filesystem::path definition = reports_dir() / "VMQ350.json";
  // The copy of the reports is shared by the whole case, so the file's bytes are kept and written
  // back before the first check that could return early.
  const std::string original = read_file(definition);
  QStringList shown;
  in_designer([&](desktop::ReportDesignerWindow& designer) {
    QTableWidget& columns = designer.column_table();
    // Column 3 holds the format. The texts are taken before the edit, so they are the labels of
    // the formats as the file had them.
    for (int r = 0; r < columns.rowCount(); ++r) shown << columns.item(r, 3)->text();
    columns.setFocus();
    columns.setCurrentCell(0, 3);
    // F2 opens the cell's editor, which exists only while the cell is being edited and so is
    // looked up afterwards.
    QTest::keyClick(&columns, Qt::Key_F2);
    auto* editor = columns.findChild<QComboBox*>(QStringLiteral("formatEditor"));
    if (editor == nullptr) return;
    editor->setCurrentIndex(editor->findText(QStringLiteral("data e hora")));
    // Return hands the choice from the list to the cell; the save that follows has to find it
    // there.
    QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClick(&designer, Qt::Key_S, Qt::AltModifier);  // "Salvar"
    QTest::qWait(300);                                       // the button clicks a moment after its key
    designer.reject();
  });
  const std::string saved = read_file(definition);
  std::ofstream(definition, std::ios::binary) << original;
  for (const QString& format : shown) QVERIFY2(desktop::format_labels().contains(format), qPrintable(format));
  QVERIFY(shown.contains(QStringLiteral("data")) && shown.contains(QStringLiteral("número")));
  // The cell said "data e hora", yet the file must hold "datetime": the label is translated back
  // on saving.
  QVERIFY2(saved.find("\"datetime\"") != std::string::npos, saved.c_str());
}

void WindowTest::designer_asks_before_dropping_edits_data() {
  // `answer` is the button's text with its &, compared as it stands; `closed` tells whether the
  // designer goes away, and `saved` whether the edit reaches the file. For "&Descartar" that is
  // closed and not saved.
  QTest::addColumn<QString>("answer");
  QTest::addColumn<bool>("closed");
  QTest::addColumn<bool>("saved");
  QTest::newRow("cancel keeps editing") << "&Cancelar" << false << false;
  QTest::newRow("discard closes") << "&Descartar" << true << false;
  QTest::newRow("save closes") << "&Salvar" << true << true;
}

void WindowTest::designer_asks_before_dropping_edits() {
  QFETCH(QString, answer);
  QFETCH(bool, closed);
  QFETCH(bool, saved);
  const std::filesystem::path definition = reports_dir() / "VMQ350.json";
  const std::string original = read_file(definition);
  QString question;
  bool open_after = false;
  in_designer([&](desktop::ReportDesignerWindow& designer) {
    // The added word is the mark looked for in the file afterwards, so it must not occur in the
    // original definition.
    QTest::keyClicks(&designer.title_box(), QStringLiteral(" revisado"));
    // Set before Escape, which is what brings the question up.
    on_next_modal([&](QWidget& inner) {
      auto* box = dynamic_cast<QMessageBox*>(&inner);
      if (box == nullptr) return false;
      question = box->text();
      for (QAbstractButton* button : box->buttons())
        if (button->text() == answer) button->click();
      return true;
    });
    QTest::keyClick(&designer, Qt::Key_Escape);
    if (!QTest::qWaitFor([&] { return !question.isEmpty(); })) return;
    // The question is answered from within its own handler, so the designer gets a moment to act
    // on the answer before its visibility is read.
    QTest::qWait(50);
    open_after = designer.isVisible();
    if (open_after) {
      // Still open, the edit still unsaved: leaving asks again.
      on_next_modal([](QWidget& inner) {
        auto* box = dynamic_cast<QMessageBox*>(&inner);
        if (box == nullptr) return false;
        for (QAbstractButton* button : box->buttons())
          if (button->text() == QStringLiteral("&Descartar")) button->click();
        return true;
      });
      // Reached after Cancel. The handler just set discards the edit, which closes the designer as
      // in_designer() expects and keeps the file unchanged.
      designer.reject();
    }
  });
  // Read before the original goes back, since the last check is about what the designer left in
  // the file.
  const std::string now = read_file(definition);
  std::ofstream(definition, std::ios::binary) << original;
  QCOMPARE(question, QStringLiteral("O relatório tem alterações não salvas. Deseja salvá-las?"));
  QCOMPARE(open_after, !closed);
  // The mark must be in the file exactly when the row says saved: after "&Salvar", and not after
  // "&Cancelar" or "&Descartar".
  QCOMPARE(now.find("revisado") != std::string::npos, saved);
}

void WindowTest::designer_shows_sql_wrapped_under_the_variant_title() {
  // The second bundled report, chosen by keys in the list of reports.
  auto& reports = host().peer_as<QComboBox>("cbbReportNames");
  const QString variant = reports.itemText(1);
  // init() leaves the focus in medFilial and the standard report chosen. One Shift+Tab therefore
  // reaches the list of reports, and one Down moves from the first report to the second, at index
  // 1.
  desktop_test::press_keys(host(), QKeySequence(Qt::SHIFT | Qt::Key_Backtab));
  QTRY_COMPARE(active_control(host()), std::string("cbbReportNames"));
  QTest::keyClick(&reports, Qt::Key_Down);
  QTRY_COMPARE(QString::fromStdString(host().screen().cbbReportNames.Text()), variant);
  QString title;
  // The starting values are the opposite of what is expected, so the checks fail if the handler
  // never gets to set them.
  QPlainTextEdit::LineWrapMode wrap = QPlainTextEdit::NoWrap;
  bool fixed = false;
  bool prompt_whole = false;
  in_designer([&](desktop::ReportDesignerWindow& designer) {
    title = designer.windowTitle();
    wrap = designer.sql_box().lineWrapMode();
    // QFontInfo describes the font really in use, while the QFont tells what was asked for; a
    // missing font could be replaced by one that is not fixed.
    fixed = QFontInfo(designer.sql_box().font()).fixedPitch();
    on_next_modal([&](QWidget& inner) {
      auto* input = dynamic_cast<QInputDialog*>(&inner);
      if (input == nullptr || !input->isVisible() || QApplication::activeWindow() != input) return false;
      prompt_whole = input->windowTitle() == QStringLiteral("Título do relatório") && title_fits(*input);
      input->reject();
      return true;
    });
    QTest::keyClick(&designer, Qt::Key_N, Qt::AltModifier);  // "Novo relatório..."
    // Waits inside the designer, because the prompt opens a moment after the key. A miss is just a
    // warning here, so that the designer is still closed below; the check on prompt_whole at the
    // end makes the test fail.
    if (!QTest::qWaitFor([&] { return prompt_whole; }, 3000)) qWarning("no title prompt");
    designer.reject();
  });
  QCOMPARE(title, QStringLiteral("Editor de relatório - ") + variant);
  QCOMPARE(wrap, QPlainTextEdit::WidgetWidth);
  QVERIFY(fixed);
  QVERIFY(prompt_whole);
}

QTEST_MAIN(WindowTest)
#include "window_test.moc"
