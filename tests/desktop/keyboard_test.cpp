// The screen without a mouse: the "Relatório" menu and its shortcuts, F2 on
// the fields with a search, the calendar of the date fields, the caret of
// empty masked fields, and the search lists by keys. Real key events on the
// real widgets (offscreen platform).
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "apps/desktop/date_line_edit.h"
#include "apps/desktop/search_list_dialog.h"
#include "apps/desktop/selection_hints.h"
#include "desktop_fixture.h"
#include "screen_test_case.h"

using desktop_test::active_control;
using desktop_test::on_next_modal;

namespace {

// What the next modal window was (its object name and title), then closed
// without an answer.
struct SeenWindow {
  // Both texts stay empty until a modal window has been handled, so a test can wait for the name
  // to change, or check that it did not.
  QString name;
  QString title;
};

// Returns at once; the closing happens later, when a window shows up. It has to be called before
// the key or click that opens the window, because that call may not come back until the window is
// closed. The result is shared with the handler, so it stays valid for whichever of the two lives
// longer.
std::shared_ptr<SeenWindow> close_next_modal() {
  auto seen = std::make_shared<SeenWindow>();
  on_next_modal([seen](QWidget& modal) {
    seen->name = modal.objectName();
    seen->title = modal.windowTitle();
    if (auto* dialog = qobject_cast<QDialog*>(&modal))
      dialog->reject();
    else
      modal.close();
    // True tells that the window was dealt with; other handlers in these tests return false while
    // the window is not yet the one they need.
    return true;
  });
  return seen;
}

}  // namespace

// Tests of the real screen through key events, with a few mouse clicks to set a state up. A slot
// ending in _data supplies the rows for the slot of the same name without the ending, which Qt
// Test runs once per row. Most tests follow one pattern: register a handler for the next modal
// window, send the key that opens it, then wait for the result with the QTRY macros, since windows
// and focus changes may arrive a little later.
class KeyboardTest : public desktop_test::ScreenTestCase {
  Q_OBJECT

 private slots:
  void shortcuts_run_what_the_tool_buttons_run_data();
  void shortcuts_run_what_the_tool_buttons_run();
  void menu_is_reached_by_its_access_letters();
  void menu_serves_only_the_active_screen();
  void escape_from_the_menus_gives_the_field_back();
  void tool_buttons_name_their_shortcut();
  void f2_opens_the_search_of_the_field_data();
  void f2_opens_the_search_of_the_field();
  void calendar_opens_from_keys_and_button_data();
  void calendar_opens_from_keys_and_button();
  void calendar_escape_changes_nothing();
  void empty_masked_field_fills_from_its_start_data();
  void empty_masked_field_fills_from_its_start();
  void list_shows_codes_and_checks_by_space();
  void chosen_list_shows_in_the_hints();
  void a_whole_day_without_the_mouse();
  void tab_enters_each_radio_group_on_its_choice();
  void filter_keeps_widths_current_row_and_checks();
  void summary_lists_ten_then_the_count_data();
  void summary_lists_ten_then_the_count();

 private:
  // Fills in both dates, without which the screen refuses to produce output.
  void give_period();
};

void KeyboardTest::give_period() {
  desktop_test::type_into(host(), "depIni", QStringLiteral("01112026"));
  desktop_test::type_into(host(), "depFin", QStringLiteral("30112026"));
}

void KeyboardTest::shortcuts_run_what_the_tool_buttons_run_data() {
  QTest::addColumn<QKeySequence>("keys");
  QTest::addColumn<QString>("window");
  // The second column is the object name of the window the shortcut must open. Ctrl+Shift+P is not
  // among the rows; the menu test below presses it.
  QTest::newRow("Ctrl+P prints") << QKeySequence(Qt::CTRL | Qt::Key_P) << "printDialog";
  QTest::newRow("Ctrl+S saves as") << QKeySequence(Qt::CTRL | Qt::Key_S) << "saveFileDialog";
  QTest::newRow("Ctrl+E edits the report") << QKeySequence(Qt::CTRL | Qt::Key_E) << "reportDesigner";
}

// The key is pressed in a masked field (whose own bindings must not eat
// it); the output runs with the field's text, and the focus stays: no exit
// handler ran.
void KeyboardTest::shortcuts_run_what_the_tool_buttons_run() {
  QFETCH(QKeySequence, keys);
  QFETCH(QString, window);
  give_period();
  desktop_test::type_into(host(), "medHoraIni", QStringLiteral("0800"));
  // The end time is typed last, so the focus is in medHoraFim when the shortcut is pressed.
  desktop_test::type_into(host(), "medHoraFim", QStringLiteral("1800"));
  // Registered before the key press, so that the window is closed again and the test can go on.
  auto seen = close_next_modal();
  desktop_test::press_keys(host(), keys);
  QTRY_COMPARE(seen->name, window);
  // An exit handler would run if the focus left the field, so the field must still be the active
  // one after the window has closed.
  QCOMPARE(active_control(host()), std::string("medHoraFim"));
  QCOMPARE(host().screen().medHoraFim.Text(), std::string("1800"));
}

void KeyboardTest::menu_is_reached_by_its_access_letters() {
  // Without a period the check refuses, as a click on the button would.
  auto shown = desktop_test::answer_message();
  desktop_test::press_keys(host(), QKeySequence(Qt::ALT | Qt::Key_R));
  QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
  // The letter goes to the open menu itself; sent to the field, it would be typed there.
  QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_V);
  QTRY_COMPARE(*shown, QStringLiteral("Data inicial deve ser informado."));
  // The refusal also takes the user to the field that lacks a value.
  QTRY_COMPARE(active_control(host()), std::string("depIni"));
  // Nothing may have reached the base screen when the check refuses.
  QCOMPARE(host().screen().BaseCalls().empty(), true);

  // With a period, Visualizar runs the base screen's preview.
  give_period();
  auto preview = close_next_modal();
  desktop_test::press_keys(host(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
  // LastRun() can be null as long as nothing has run, so the pointer is tested before its routine
  // is read.
  QTRY_VERIFY(host().screen().LastRun() != nullptr && host().screen().LastRun()->routine == "sbtPreviewClick");
  // Waits until the preview is closed, so that the test doesn't end with a modal window still
  // open.
  QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
}

// A keyboard user who opens one menu, then another, and leaves them with
// Esc is back in the field where they were, and what they type goes there.
void KeyboardTest::escape_from_the_menus_gives_the_field_back() {
  desktop_test::focus_peer(host(), "depIni");
  auto& field = host().peer_as<QLineEdit>("depIni");
  QTRY_COMPARE(QApplication::focusWidget(), &field);
  // Sends keys where a real keyboard would: to the open menu if there is one, otherwise to the
  // widget with the focus. The target is looked up at each call because opening and closing the
  // menus changes it.
  const auto key_to_focus = [](const QKeySequence& keys) {
    QWidget* target = QApplication::activePopupWidget();
    if (target == nullptr) target = QApplication::focusWidget();
    QVERIFY(target != nullptr);
    QTest::keySequence(target, keys);
  };
  key_to_focus(QKeySequence(Qt::ALT | Qt::Key_J));
  QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
  QCOMPARE(QApplication::activePopupWidget()->objectName(), QStringLiteral("menuJanela"));
  // The first Esc closes the menu; the next one is opened right after, before the focus has been
  // asked to return to the field.
  key_to_focus(QKeySequence(Qt::Key_Escape));
  QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
  key_to_focus(QKeySequence(Qt::ALT | Qt::Key_R));
  QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
  QCOMPARE(QApplication::activePopupWidget()->objectName(), QStringLiteral("menuRelatorio"));
  key_to_focus(QKeySequence(Qt::Key_Escape));
  QTRY_VERIFY(QApplication::activePopupWidget() == nullptr);
  // The Esc before this one closed just the popup. This one leaves the menu bar, and the focus
  // must then go back to the date field where it all started, not to something in between.
  key_to_focus(QKeySequence(Qt::Key_Escape));
  QTRY_COMPARE(QApplication::focusWidget(), &field);
  QCOMPARE(active_control(host()), std::string("depIni"));
  // Focus alone could mislead, so a typed digit has to show up at the start of the field's text.
  key_to_focus(QKeySequence(Qt::Key_1));
  QTRY_VERIFY(field.displayText().startsWith(QLatin1Char('1')));
}

void KeyboardTest::menu_serves_only_the_active_screen() {
  QAction* print = host().window.report_action("sbtPrint");
  QVERIFY(print != nullptr);
  // The action belongs to the main window, not to the screen. The same pointer is therefore used
  // to the end of the test, while the screen is deactivated, closed and opened again.
  QTRY_VERIFY(print->isEnabled());
  QCOMPARE(print->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_P));

  // Another child of the main window takes the activation.
  auto* other = host().window.mdi_area().addSubWindow(new QLabel(QStringLiteral("outra")));
  other->show();
  // With another child active the shortcut must be off, or Ctrl+P would print from a screen the
  // user isn't in.
  host().window.mdi_area().setActiveSubWindow(other);
  QTRY_VERIFY(!print->isEnabled());
  host().window.mdi_area().setActiveSubWindow(&host().screen_window());
  QTRY_VERIFY(print->isEnabled());
  // Removed before the next step, so that what follows tests closing the screen alone.
  delete other;

  host().close_screen();
  QTRY_VERIFY(!host().screen_open());
  QTRY_VERIFY(!print->isEnabled());
  // The newly opened screen must be connected to the action again without any further step.
  host().open_screen();
  QTRY_VERIFY(print->isEnabled());
}

void KeyboardTest::tool_buttons_name_their_shortcut() {
  const std::vector<std::pair<std::string, QString>> hints{{"sbtPrint", "Imprimir (Ctrl+P)"},
                                                           {"sbtPreview", "Visualizar (Ctrl+Shift+P)"},
                                                           {"sbtSalvarComo", "Salvar como (Ctrl+S)"},
                                                           {"sbtReportEdit", "Editar relatório (Ctrl+E)"}};
  for (const auto& [name, hint] : hints) {
    QCOMPARE(host().peer(name).toolTip(), hint);
    // Without a focus policy a click leaves the focus in the field being edited, so its exit
    // handler doesn't run before the output does.
    QCOMPARE(host().peer(name).focusPolicy(), Qt::NoFocus);
  }
  QCOMPARE(host().peer("btpFilial").focusPolicy(), Qt::NoFocus);
}

// The rows cover a field with a search of its own, the two lists with "Lista" checked, and two
// places where F2 must open nothing.
void KeyboardTest::f2_opens_the_search_of_the_field_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("list_radio");  // clicked first
  QTest::addColumn<QString>("window");      // "" when F2 opens nothing
  QTest::addColumn<QString>("title");
  QTest::newRow("branch") << "medFilial"
                          << ""
                          << "pickOneDialog"
                          << "Filial";
  QTest::newRow("services, Lista checked") << "rbtListaServico"
                                           << "rbtListaServico"
                                           << "chooseManyDialog"
                                           << "Serviço";
  QTest::newRow("diets, Lista checked") << "rbtListaDieta"
                                        << "rbtListaDieta"
                                        << "chooseManyDialog"
                                        << "Dieta";
  QTest::newRow("services, Todos checked") << "rbtTodosServico"
                                           << ""
                                           << ""
                                           << "";
  QTest::newRow("a time field") << "medHoraIni"
                                << ""
                                << ""
                                << "";
}

void KeyboardTest::f2_opens_the_search_of_the_field() {
  QFETCH(QString, field);
  QFETCH(QString, list_radio);
  QFETCH(QString, window);
  QFETCH(QString, title);
  // "Lista" has to be checked before F2 does anything on the radio button; an empty name skips the
  // click.
  if (!list_radio.isEmpty()) QTest::mouseClick(&host().peer(list_radio.toStdString()), Qt::LeftButton);
  desktop_test::focus_peer(host(), field.toStdString());
  auto seen = close_next_modal();
  QTest::keyClick(&host().peer(field.toStdString()), Qt::Key_F2);
  if (window.isEmpty()) {
    // There is no event to wait for when nothing should open, so the test gives a window 150 ms to
    // appear.
    QTest::qWait(150);
    QVERIFY(seen->name.isEmpty());
    // The handler was never used; left waiting, it would close the first window of a later test.
    desktop_test::forget_modal_answers();
  } else {
    QTRY_COMPARE(seen->name, window);
    QCOMPARE(seen->title, title);
  }
  // Holds in both cases: the search was closed without an answer, or none opened, and the user is
  // still in the same field.
  QTRY_COMPARE(active_control(host()), field.toStdString());
}

void KeyboardTest::calendar_opens_from_keys_and_button_data() {
  QTest::addColumn<QString>("how");
  // These names are compared as text in the test; whatever is neither F2 nor Alt+Down clicks the
  // calendar button.
  QTest::newRow("F2") << "F2";
  QTest::newRow("Alt+Down") << "Alt+Down";
  QTest::newRow("the button") << "button";
}

// The calendar opens on the field's date, in Portuguese with the week from
// Sunday; arrows move the day and Enter takes it into the field.
void KeyboardTest::calendar_opens_from_keys_and_button() {
  QFETCH(QString, how);
  desktop_test::type_into(host(), "depIni", QStringLiteral("01112026"));
  auto& field = host().peer_as<desktop::DateLineEdit>("depIni");
  if (how == "F2")
    QTest::keyClick(&field, Qt::Key_F2);
  else if (how == "Alt+Down")
    QTest::keyClick(&field, Qt::Key_Down, Qt::AltModifier);
  else
    QTest::mouseClick(&field.calendar_button(), Qt::LeftButton);
  // The pointer is null while no calendar is open, so it is tested before the visibility.
  QTRY_VERIFY(field.calendar_popup() != nullptr && field.calendar_popup()->isVisible());
  QCalendarWidget& calendar = field.calendar_popup()->calendar();
  QCOMPARE(calendar.selectedDate(), QDate(2026, 11, 1));
  QCOMPARE(calendar.firstDayOfWeek(), Qt::Sunday);
  QCOMPARE(calendar.locale().language(), QLocale::Portuguese);
  // The arrow keys below go to the widget with the focus, so the test waits until that is one
  // inside the calendar.
  QTRY_VERIFY(calendar.isAncestorOf(QApplication::focusWidget()));
  // Heard: the grid the focus is in names its month and tells the day.
  QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(QApplication::focusWidget());
  QCOMPARE(grid->role(), QAccessible::Table);
  QCOMPARE(grid->text(QAccessible::Name), QStringLiteral("novembro de 2026"));
  QCOMPARE(grid->text(QAccessible::Description), QStringLiteral("domingo, 1 de novembro de 2026"));
  // From Sunday, 1 November, Down gives the 8th, a Sunday too, and Right the 9th, a Monday. That
  // is the day the description, the field and the weekday label must all show further down.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);  // a week later
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  QCOMPARE(grid->text(QAccessible::Description), QStringLiteral("segunda-feira, 9 de novembro de 2026"));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
  // The popup pointer goes back to null once the calendar has closed, which is the sign that Enter
  // was taken.
  QTRY_VERIFY(field.calendar_popup() == nullptr);
  QCOMPARE(host().screen().depIni.Text(), std::string("09/11/2026"));
  QCOMPARE(field.weekday_label().text(), QStringLiteral("Segunda"));
  // The focus was inside the calendar and must come back to the field, so the user can go on
  // typing or press Tab.
  QTRY_COMPARE(QApplication::focusWidget(), &field);
  QCOMPARE(active_control(host()), std::string("depIni"));
}

void KeyboardTest::calendar_escape_changes_nothing() {
  auto& field = host().peer_as<desktop::DateLineEdit>("depFin");
  desktop_test::focus_peer(host(), "depFin");
  QTest::keyClick(&field, Qt::Key_F2);
  QTRY_VERIFY(field.calendar_popup() != nullptr);
  // An empty field opens on today.
  QCOMPARE(field.calendar_popup()->calendar().selectedDate(), QDate::currentDate());
  // Moves off today first, so that Esc has a change to throw away; otherwise an Esc that took the
  // date might go unnoticed when compared with the starting day.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  QTRY_VERIFY(field.calendar_popup() == nullptr);
  // The field was empty before and must stay so, although the calendar had a day selected.
  QCOMPARE(host().screen().depFin.Text(), std::string());
  QCOMPARE(active_control(host()), std::string("depFin"));
}

// The model's texts differ by field: a time keeps its bare digits (0830), while a date has its
// separators (01/12/2026).
void KeyboardTest::empty_masked_field_fills_from_its_start_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("reach");  // "click end" or "tab"
  QTest::addColumn<QString>("keys");
  QTest::addColumn<QString>("text");
  QTest::newRow("time, click past the mask") << "medHoraIni"
                                             << "click end"
                                             << "0830"
                                             << "0830";
  QTest::newRow("date, click in the middle") << "depIni"
                                             << "click middle"
                                             << "01122026"
                                             << "01/12/2026";
  // Day and month are typed here with one digit and a separator; the field must fill them up to
  // two, so 1/2/2027 becomes 01/02/2027.
  QTest::newRow("date, Tab into it") << "depFin"
                                     << "tab"
                                     << "1/2/2027"
                                     << "01/02/2027";
}

void KeyboardTest::empty_masked_field_fills_from_its_start() {
  QFETCH(QString, field);
  QFETCH(QString, reach);
  QFETCH(QString, keys);
  QFETCH(QString, text);
  const std::string name = field.toStdString();
  QWidget& widget = host().peer(name);
  if (reach == "tab") {
    // Tab is pressed in depIni, so a row that uses "tab" has to name the field that comes right
    // after it in the tab order.
    desktop_test::focus_peer(host(), "depIni");
    QTest::keyClick(&host().peer("depIni"), Qt::Key_Tab);
  } else {
    // The click lands either near the right edge, beyond the mask's text, or a third of the way
    // in, amid its blanks.
    const int x = reach == "click end" ? widget.width() - 30 : widget.width() / 3;
    QTest::mouseClick(&widget, Qt::LeftButton, {}, QPoint(x, widget.height() / 2));
  }
  QTRY_COMPARE(active_control(host()), name);
  // Wherever the click fell, the caret must stand at the first blank; otherwise the typed digits
  // would land in the middle of the mask.
  QCOMPARE(dynamic_cast<QLineEdit&>(widget).cursorPosition(), 0);
  QTest::keyClicks(&widget, keys);
  // Read through the common base class, so the same check serves the time and the date fields.
  auto* edit = dynamic_cast<vcl::TCustomEdit*>(host().screen().FindComponent(name));
  QCOMPARE(QString::fromStdString(edit->Text()), text);
}

// The codes show whole in their own column, beside the check box; the
// keyboard filters, moves and checks.
void KeyboardTest::list_shows_codes_and_checks_by_space() {
  // The list can be opened just when "Lista" is checked, so the radio button is clicked first.
  QTest::mouseClick(&host().peer("rbtListaDieta"), Qt::LeftButton);
  // What the handler saw while the list was open. The checks come after it has closed, because a
  // failed check returns from the function it stands in and would leave the dialog open.
  struct Seen {
    bool shown{false};
    int code_column{0};
    QString code_title;
    QString check_column_text;
    QStringList cut;  // texts wider than their column
    bool list_focused{false};
    std::vector<int> checked;
  };
  auto seen = std::make_shared<Seen>();
  on_next_modal([seen](QWidget& modal) {
    auto* dialog = dynamic_cast<desktop::SearchListDialog*>(&modal);
    // Returns false until the dialog is the active window: before that, the focus and the keys
    // would not behave as for a user.
    if (dialog == nullptr || QApplication::activeWindow() != dialog) return false;
    QTableView& table = dialog->table();
    seen->shown = true;
    // The table has a column more than the search, for the check boxes, so a column of the search
    // is translated into one of the table.
    seen->code_column = dialog->view_column(0);
    seen->code_title = table.model()->headerData(seen->code_column, Qt::Horizontal).toString();
    seen->check_column_text = table.model()->index(0, 0).data(Qt::DisplayRole).toString();
    const QFontMetrics metrics(table.font());
    // A text as wide as its column or wider counts as cut, since the cell needs some room around
    // it. The header is measured apart below, with its own font.
    for (int r = 0; r < dialog->row_count(); ++r)
      for (int c = 0; c < dialog->column_count(); ++c)
        if (metrics.horizontalAdvance(dialog->cell(r, c)) >= table.columnWidth(dialog->view_column(c)))
          seen->cut << dialog->cell(r, c);
    const QFontMetrics header(table.horizontalHeader()->font());
    if (header.horizontalAdvance(seen->code_title) >= table.columnWidth(seen->code_column))
      seen->cut << seen->code_title;
    // Down from the filter into the list, Space checks, Space again unchecks.
    QTest::keyClick(&dialog->filter_box(), Qt::Key_Down);
    seen->list_focused = table.hasFocus();
    // Row 0 is checked, then row 1; row 2 is checked and unchecked again, which leaves 0 and 1.
    QTest::keyClick(&table, Qt::Key_Space);
    QTest::keyClick(&table, Qt::Key_Down);
    QTest::keyClick(&table, Qt::Key_Space);
    QTest::keyClick(&table, Qt::Key_Down);
    QTest::keyClick(&table, Qt::Key_Space);
    QTest::keyClick(&table, Qt::Key_Space);
    // Read before Enter closes the dialog.
    seen->checked = dialog->checked_rows();
    QTest::keyClick(&table, Qt::Key_Return);
    return true;
  });
  QTest::keyClick(&host().peer("rbtListaDieta"), Qt::Key_F2);
  QTRY_VERIFY(seen->shown);
  QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
  QCOMPARE_NE(seen->code_column, 0);
  QCOMPARE(seen->code_title, QStringLiteral("Código"));
  // The check box column must show a box and no text.
  QCOMPARE(seen->check_column_text, QString());
  QCOMPARE(seen->cut, QStringList());
  QVERIFY(seen->list_focused);
  QCOMPARE(seen->checked, (std::vector<int>{0, 1}));
  const std::string& list = host().screen().ListaDieta();
  // Two checked rows make two codes, which the selection string parts with a single comma.
  QCOMPARE(std::count(list.begin(), list.end(), ','), 1);
}

void KeyboardTest::chosen_list_shows_in_the_hints() {
  QTest::mouseClick(&host().peer("rbtListaDieta"), Qt::LeftButton);
  QStringList first_rows;
  // The handler writes to a local variable by reference; that holds because the test waits for the
  // list to be filled before it reads or leaves.
  on_next_modal([&](QWidget& modal) {
    auto* dialog = dynamic_cast<desktop::SearchListDialog*>(&modal);
    if (dialog == nullptr || QApplication::activeWindow() != dialog) return false;
    // Builds the lines the hint is expected to show, code and name, from what the list itself
    // displays.
    for (int r = 0; r < dialog->row_count(); ++r)
      first_rows << dialog->cell(r, 0) + QStringLiteral(" - ") + dialog->cell(r, 1);
    // "Marcar todos" by its access letter (a button clicks a moment later).
    QTest::keyClick(&dialog->filter_box(), Qt::Key_M, Qt::AltModifier);
    // The button's click follows its access letter with a delay, so Enter must wait until all rows
    // are checked, or the list would be taken too early.
    if (!QTest::qWaitFor([dialog] { return static_cast<int>(dialog->checked_rows().size()) == dialog->row_count(); }))
      return false;
    QTest::keyClick(&dialog->filter_box(), Qt::Key_Return);
    return true;
  });
  QTest::mouseClick(&host().peer("btpDieta"), Qt::LeftButton);
  QTRY_VERIFY(!host().screen().ListaDieta().empty());
  // The sample has ten diets: all of them listed (more are counted, below).
  QCOMPARE(first_rows.size(), 10);
  const QString expected = first_rows.join(QLatin1Char('\n'));
  QTRY_COMPARE(host().peer("btpDieta").toolTip(), expected);
  QCOMPARE(host().peer("rbtListaDieta").toolTip(), expected);
  // The services were not touched, so their button keeps the general hint.
  QCOMPARE(host().peer("btpServico").toolTip(), QStringLiteral("Pesquisar"));

  // A cancelled search keeps the list and its hint.
  auto seen = close_next_modal();
  QTest::mouseClick(&host().peer("btpDieta"), Qt::LeftButton);
  QTRY_COMPARE(seen->name, QStringLiteral("chooseManyDialog"));
  QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
  QCOMPARE(host().peer("btpDieta").toolTip(), expected);

  // "Todos" empties the list: the hints say so no more.
  QTRY_VERIFY(QApplication::activeWindow() == &host().window);
  QTest::mouseClick(&host().peer("rbtTodosDieta"), Qt::LeftButton);
  QTRY_VERIFY(host().screen().ListaDieta().empty());
  // With the list empty the button goes back to its general hint, while the radio button has none
  // at all.
  QCOMPARE(host().peer("btpDieta").toolTip(), QStringLiteral("Pesquisar"));
  QCOMPARE(host().peer("rbtListaDieta").toolTip(), QString());
}

namespace {

// In the open search list: the first row checked by keys, then Enter.
void check_first_row_by_keys() {
  on_next_modal([](QWidget& modal) {
    auto* dialog = dynamic_cast<desktop::SearchListDialog*>(&modal);
    if (dialog == nullptr || QApplication::activeWindow() != dialog) return false;
    QTest::keyClick(&dialog->filter_box(), Qt::Key_Down);
    QTest::keyClick(&dialog->table(), Qt::Key_Space);
    QTest::keyClick(&dialog->table(), Qt::Key_Return);
    return true;
  });
}

// In the open file or print dialog: the name typed into its file field
// (the one the focus is in, or the print dialog's), then Enter.
void type_file_name_by_keys(const QString& path) {
  on_next_modal([path](QWidget& modal) {
    if (QApplication::activeWindow() != &modal) return false;
    auto* field = modal.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (field == nullptr) field = modal.findChild<QLineEdit*>(QStringLiteral("filename"));
    if (field == nullptr) return false;
    // Just the print dialog has this box, so for a file dialog the step is skipped.
    if (auto* printers = modal.findChild<QComboBox*>(QStringLiteral("printers")))
      QTest::keyClick(printers, Qt::Key_End);  // the file "printer" comes last
    field->setFocus();
    // Selects the name the dialog proposes, so that the typed path replaces it rather than being
    // added to it.
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, path);
    QTest::keyClick(field, Qt::Key_Return);
    return true;
  });
}

}  // namespace

// A user who never touches the mouse: every filter, a list of services and
// of diets, the preview, a print and a save in every format.
void KeyboardTest::a_whole_day_without_the_mouse() {
  auto key = [this](QKeySequence keys) { desktop_test::press_keys(host(), keys); };
  // Marks the field's content first, so that the new text replaces it. The keys go to whichever
  // widget has the focus, so a wrong step in the tab order sends the text to the wrong field and
  // shows up in the comparisons below.
  auto type = [&key](const QString& text) {
    key(QKeySequence(Qt::CTRL | Qt::Key_A));
    QTest::keyClicks(QApplication::focusWidget(), text);
  };
  // The user's first key counts on this field having the focus when the screen opens.
  QTRY_COMPARE(QApplication::focusWidget(), &host().peer("medFilial"));
  type(QStringLiteral("1"));
  key(QKeySequence(Qt::Key_Tab));   // the branch is validated: 0001; on "Todos", the group's choice
  key(QKeySequence(Qt::Key_Down));  // "Lista" of the services
  // Registered before F2, which opens the list and may not return until it is closed.
  check_first_row_by_keys();
  key(QKeySequence(Qt::Key_F2));
  // Waits for the codes before the next Tab, which would otherwise go out while the list is still
  // being taken.
  QTRY_VERIFY(!host().screen().ListaServico().empty());
  key(QKeySequence(Qt::Key_Tab));   // the diets' choice, "Todos"
  key(QKeySequence(Qt::Key_Down));  // "Lista" of the diets
  check_first_row_by_keys();
  key(QKeySequence(Qt::Key_F2));
  QTRY_VERIFY(!host().screen().ListaDieta().empty());
  key(QKeySequence(Qt::Key_Tab));
  // Dates and times are typed the short way, with separators; the model must hold them in full,
  // 1/11/2026 as 01/11/2026 and 6:00 as 0600.
  type(QStringLiteral("1/11/2026"));
  key(QKeySequence(Qt::Key_Tab));
  type(QStringLiteral("30/11/2026"));
  key(QKeySequence(Qt::Key_Tab));
  type(QStringLiteral("6:00"));
  key(QKeySequence(Qt::Key_Tab));
  type(QStringLiteral("22:00"));
  QCOMPARE(host().screen().medFilial.Text(), std::string("0001"));
  QCOMPARE(host().screen().depIni.Text(), std::string("01/11/2026"));
  QCOMPARE(host().screen().medHoraIni.Text(), std::string("0600"));
  // The end time was typed last and not left; the output below must use it all the same.
  QCOMPARE(active_control(host()), std::string("medHoraFim"));

  auto preview = close_next_modal();
  key(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
  // Waits for the preview window before asking which routine ran.
  QTRY_VERIFY(!preview->name.isEmpty());
  QTRY_COMPARE(host().screen().LastRun()->routine, std::string("sbtPreviewClick"));

  // Holds the printed and saved files and is deleted with them when the test ends.
  QTemporaryDir out;
  type_file_name_by_keys(out.filePath(QStringLiteral("impresso.pdf")));
  key(QKeySequence(Qt::CTRL | Qt::Key_P));
  // The message names the full path, so it proves that the typed name was used and not the one the
  // dialog proposed.
  QTRY_COMPARE(host().window.statusBar()->currentMessage(),
               QStringLiteral("Relatório enviado para ") + out.filePath(QStringLiteral("impresso.pdf")));
  for (const char* format : {"pdf", "xlsx", "csv", "html"}) {
    // A path of its own for each format also keeps the wait below honest: the message left by the
    // previous save doesn't match it.
    const QString path = out.filePath(QStringLiteral("mapa.") + QLatin1String(format));
    type_file_name_by_keys(path);
    key(QKeySequence(Qt::CTRL | Qt::Key_S));
    QTRY_COMPARE(host().window.statusBar()->currentMessage(), QStringLiteral("Relatório salvo em ") + path);
    // A message alone doesn't prove a file, so it must exist and have content; a missing file has
    // size 0.
    QVERIFY(QFileInfo(path).size() > 0);
  }
  // After all these dialogs the focus is still where the typing ended.
  QCOMPARE(active_control(host()), std::string("medHoraFim"));
}

// The rows lie around the limit of ten: up to there the last line is the last service, beyond it
// the count of those left out.
void KeyboardTest::summary_lists_ten_then_the_count_data() {
  QTest::addColumn<int>("rows");
  QTest::addColumn<QString>("last_line");
  QTest::newRow("none") << 0 << "";
  QTest::newRow("one") << 1 << "S00 - Serviço 0";
  QTest::newRow("ten") << 10 << "S09 - Serviço 9";
  // Ten services are listed and the eleventh is just counted.
  QTest::newRow("eleven") << 11 << "e mais 1";
  QTest::newRow("twelve") << 12 << "e mais 2";
}

void KeyboardTest::summary_lists_ten_then_the_count() {
  QFETCH(int, rows);
  QFETCH(QString, last_line);
  vcl::SearchRequest request;
  request.columns = {{"Código", 5}, {"Nome", 20}};
  std::vector<int> chosen;
  for (int r = 0; r < rows; ++r) {
    request.rows.push_back({(r < 10 ? "S0" : "S") + std::to_string(r), "Serviço " + std::to_string(r)});
    // Chosen backwards, so 3 rows give 2, 1, 0; the summary must still begin with S00.
    chosen.push_back(rows - 1 - r);  // any order: the list's order counts
  }
  const QStringList lines = desktop::selection_summary(request, chosen).split(QLatin1Char('\n'));
  QCOMPARE(lines.last(), last_line);
  // Splitting an empty text gives one empty line, hence 1 for no rows. Ten rows give 10 lines; 11
  // and 12 both give 11, the ten listed and the count.
  QCOMPARE(lines.size(), rows == 0 ? 1 : std::min(rows, 11));
  if (rows > 0) QCOMPARE(lines.first(), QStringLiteral("S00 - Serviço 0"));
}

// The list shows its rows unfiltered at first and the filter from the first
// typed text on: the columns keep their widths, the current row stays, and
// checks made through the filtered view land on the right rows.
void KeyboardTest::filter_keeps_widths_current_row_and_checks() {
  vcl::SearchRequest request;
  request.columns = {{"Código", 5}, {"Nome", 20}};
  for (int r = 0; r < 30; ++r)
    request.rows.push_back({(r < 10 ? "S0" : "S") + std::to_string(r), "Serviço " + std::to_string(r)});
  // The dialog is not run here, so no modal handler is needed and the test calls it directly.
  desktop::SearchListDialog dialog(request, desktop::SearchListDialog::Mode::ChooseMany, nullptr);
  QTableView& table = dialog.table();
  // Taken before any filtering, to compare with the widths once the filter is in place.
  std::vector<int> widths;
  for (int c = 0; c < table.model()->columnCount(); ++c) widths.push_back(table.columnWidth(c));
  table.setCurrentIndex(dialog.view_index(12));

  QTest::keyClicks(&dialog.filter_box(), QStringLiteral("s1"));
  // "s1" finds S10 to S19, whatever the case of the letter. The names don't match, as in "Serviço
  // 1" the digit doesn't follow an S.
  QCOMPARE(table.model()->rowCount(), 10);
  std::vector<int> filtered_widths;
  for (int c = 0; c < table.model()->columnCount(); ++c) filtered_widths.push_back(table.columnWidth(c));
  QCOMPARE(filtered_widths, widths);
  // Rows are counted as in the request, not as shown: S12 is now the third visible row but is
  // still number 12.
  QCOMPARE(dialog.picked_row(), std::optional<int>(12));
  QTest::keyClick(&table, Qt::Key_Space);
  // A check that went by the visible position would have landed on row 2.
  QCOMPARE(dialog.checked_rows(), std::vector<int>{12});
  // S03 is filtered out, so it has no place in the table and its index is invalid; callers have to
  // expect that.
  QVERIFY(!dialog.view_index(3).isValid());
  QCOMPARE(dialog.view_index(15).data().toString(), QStringLiteral("S15"));

  dialog.check_visible();
  // Just the visible rows are checked, 10 to 19; row 12 was checked before and stays so rather
  // than being toggled.
  QCOMPARE(dialog.checked_rows(), (std::vector<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
  dialog.filter_box().clear();
  QCOMPARE(table.model()->rowCount(), 30);
  // Taking the filter away must not move the current row either.
  QCOMPARE(dialog.picked_row(), std::optional<int>(12));
}

void KeyboardTest::tab_enters_each_radio_group_on_its_choice() {
  auto key = [this](QKeySequence keys) { desktop_test::press_keys(host(), keys); };
  // The focus is given with the reason Tab would give, as if the user had arrived by keyboard.
  host().peer("rbtTodosServico").setFocus(Qt::TabFocusReason);
  QTRY_COMPARE(active_control(host()), std::string("rbtTodosServico"));
  // The unchecked "Lista" is no stop: Tab goes on to the next group.
  key(QKeySequence(Qt::Key_Tab));
  QTRY_COMPARE(active_control(host()), std::string("rbtTodosDieta"));
  // Going back must also land on the checked button, not on the "Lista" that comes last in the
  // group.
  key(QKeySequence(Qt::SHIFT | Qt::Key_Tab));
  QTRY_COMPARE(active_control(host()), std::string("rbtTodosServico"));
  // The arrows choose within the group, and the choice becomes the stop.
  key(QKeySequence(Qt::Key_Down));
  QTRY_VERIFY(host().screen().rbtListaServico.Checked());
  QCOMPARE(active_control(host()), std::string("rbtListaServico"));
  // The model and the widget must agree: the button no longer chosen gives up its tab stop in
  // both, yet a click can still focus it.
  QVERIFY(!host().screen().rbtTodosServico.TabStop());
  QCOMPARE(host().peer("rbtTodosServico").focusPolicy(), Qt::ClickFocus);
  key(QKeySequence(Qt::Key_Tab));
  QTRY_COMPARE(active_control(host()), std::string("rbtTodosDieta"));
  key(QKeySequence(Qt::SHIFT | Qt::Key_Tab));
  // Coming back now ends on "Lista", which shows that the stop has moved with the choice.
  QTRY_COMPARE(active_control(host()), std::string("rbtListaServico"));
}

// Supplies a main function with a QApplication and runs the slots; the generated file below is
// needed because the class with Q_OBJECT is declared in a source file.
QTEST_MAIN(KeyboardTest)
#include "keyboard_test.moc"
