// What a screen reader reads: the accessibility tree of the screen and of
// a search list, walked through Qt's own QAccessibleInterface, as AT-SPI
// sees it. Every control the user can reach has a name of its own, taken
// from its label, and the role of what it is.
#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <map>
#include <utility>

#include "apps/desktop/date_line_edit.h"
#include "apps/desktop/search_list_dialog.h"
#include "apps/desktop/text_boundaries.h"
#include "desktop_fixture.h"
#include "screen_test_case.h"

using desktop_test::on_next_modal;

namespace {

// Every interface under `root`, depth first.
void walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface&)>& visit) {
  // A missing interface ends the branch here, whether it is the root queried for a widget that has
  // none or a child the parent reports as null.
  if (root == nullptr) return;
  visit(*root);
  for (int i = 0; i < root->childCount(); ++i) walk(root->child(i), visit);
}

// The widgets a user reaches by keyboard or mouse: what takes the focus,
// and every button.
bool interactive(const QWidget& widget) {
  // isVisibleTo asks whether the widget would show if its window did, so a control on a hidden
  // panel is skipped while a window not yet shown can still be checked.
  if (!widget.isVisibleTo(widget.window())) return false;
  // The focus policy alone would miss buttons set to Qt::NoFocus, which can still be clicked, so
  // every QAbstractButton counts as well.
  return widget.focusPolicy() != Qt::NoFocus || qobject_cast<const QAbstractButton*>(&widget) != nullptr;
}

// Whatever matches none of the four casts is expected to be a button. A new kind of focusable
// control therefore fails check_tree with its real role until it gets a line here; a check box,
// for instance, reports CheckBox and not Button.
QAccessible::Role expected_role(const QWidget& widget) {
  if (qobject_cast<const QRadioButton*>(&widget) != nullptr) return QAccessible::RadioButton;
  if (qobject_cast<const QComboBox*>(&widget) != nullptr) return QAccessible::ComboBox;
  if (qobject_cast<const QLineEdit*>(&widget) != nullptr) return QAccessible::EditableText;
  if (qobject_cast<const QTableView*>(&widget) != nullptr) return QAccessible::Table;
  return QAccessible::Button;
}

// Checks every interactive widget the tree holds under `window`: a name of
// its own and its role; the names, by object name, for the caller.
std::map<QString, QString> check_tree(QWidget& window) {
  std::map<QString, QString> names;
  QSet<QString> seen;
  QSet<const QObject*> reached;
  // The walk runs to its end before the next statement, so the lambda can fill the local sets by
  // reference.
  walk(QAccessible::queryAccessibleInterface(&window), [&](QAccessibleInterface& node) {
    auto* widget = qobject_cast<QWidget*>(node.object());
    // Passed over are nodes with no widget behind them, such as table cells, the window itself,
    // widgets of another window, and a widget met a second time, which would otherwise clash with
    // its own name. The return skips only this node: walk still goes down to its children.
    if (widget == nullptr || widget == &window || widget->window() != window.window() || !interactive(*widget) ||
        reached.contains(widget))
      return;
    // The second pass compares the window's widgets with this set. It excuses only a widget whose
    // direct parent is a QLineEdit, such as a button placed inside a field.
    reached.insert(widget);
    const QString name = node.text(QAccessible::Name);
    const QString who =
        widget->objectName() + QStringLiteral(" (") + widget->metaObject()->className() + QStringLiteral(")");
    // qFail records the failure and lets the walk go on, so one run reports every faulty control.
    // QVERIFY would not do here, since it returns from the function it stands in. Callers have to
    // look at currentTestFailed themselves.
    if (name.isEmpty()) QTest::qFail(qPrintable(who + QStringLiteral(" has no name")), __FILE__, __LINE__);
    // Names must be unique across the whole window, whatever the role: a button and a field that
    // read alike fail too.
    if (seen.contains(name))
      QTest::qFail(qPrintable(who + QStringLiteral(" shares its name ") + name), __FILE__, __LINE__);
    seen.insert(name);
    if (node.role() != expected_role(*widget))
      QTest::qFail(qPrintable(who + QStringLiteral(" has role %1").arg(node.role())), __FILE__, __LINE__);
    // Widgets without an object name share the empty key, and the last one met stays there, so
    // only named controls can be looked up reliably.
    names[widget->objectName()] = name;
  });
  // The tree reaches them all (a control the tree leaves out is silent).
  for (QWidget* widget : window.findChildren<QWidget*>())
    if (widget->window() == window.window() && interactive(*widget) && !reached.contains(widget) &&
        qobject_cast<QLineEdit*>(widget->parentWidget()) == nullptr)
      QTest::qFail(qPrintable(widget->objectName() + QStringLiteral(" is not in the tree")), __FILE__, __LINE__);
  return names;
}

// NoBoundary is among them, so the kind that asks for no splitting at all is held to the same
// rules as the others.
constexpr QAccessible::TextBoundaryType kBoundaries[] = {QAccessible::CharBoundary,     QAccessible::WordBoundary,
                                                         QAccessible::SentenceBoundary, QAccessible::ParagraphBoundary,
                                                         QAccessible::LineBoundary,     QAccessible::NoBoundary};

// Asks a field's text interface what a screen reader asks, at every offset
// (the cursor's and the end's stand-ins too) and every boundary kind: each
// call returns, and what it returns is the text between the offsets it
// gives, around, before or after the offset asked.
void check_boundaries(QLineEdit& edit) {
  const QString who = edit.objectName() + QStringLiteral(" (") + edit.metaObject()->className() + QStringLiteral(")");
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&edit);
  // A missing node also ends up as a null text interface, so the single check below covers both.
  QAccessibleTextInterface* text = node != nullptr ? node->textInterface() : nullptr;
  if (text == nullptr)
    return QTest::qFail(qPrintable(who + QStringLiteral(" has no text interface")), __FILE__, __LINE__);
  const int count = text->characterCount();
  // The count itself is included because a cursor can stand after the last character. For a text
  // of 7 characters the offsets run from -2 to 7: ten offsets with six kinds each, or 60 rounds of
  // three calls.
  for (int offset = -2; offset <= count; ++offset) {
    for (const auto kind : kBoundaries) {
      const QString where = who + QStringLiteral(" offset %1 kind %2").arg(offset).arg(kind);
      int start = 0, end = 0;
      const QString at = text->textAtOffset(offset, kind, &start, &end);
      // The piece at the offset must always be a real range, if an empty one. Unlike the pieces
      // before and after, it may not answer with a negative start.
      if (start < 0 || end < start || end > count || at != text->text(start, end))
        return QTest::qFail(qPrintable(where + QStringLiteral(": at gives ") + at), __FILE__, __LINE__);
      int before_start = 0, before_end = 0;
      const QString before = text->textBeforeOffset(offset, kind, &before_start, &before_end);
      // A negative start means there is no earlier piece, which is accepted. Otherwise the piece
      // has to end where the one at the offset starts, or sooner: with "Adulto" at 4 to 10, the
      // blank before it may reach 4 but not 5.
      if (before_start >= 0 && (before_end > start || before != text->text(before_start, before_end)))
        return QTest::qFail(qPrintable(where + QStringLiteral(": before gives ") + before), __FILE__, __LINE__);
      int after_start = 0, after_end = 0;
      const QString after = text->textAfterOffset(offset, kind, &after_start, &after_end);
      // The mirror of the check before it: a following piece may start at `end` but not earlier,
      // so no character is read twice when moving forward.
      if (after_start >= 0 && (after_start < end || after != text->text(after_start, after_end)))
        return QTest::qFail(qPrintable(where + QStringLiteral(": after gives ") + after), __FILE__, __LINE__);
    }
  }
}

}  // namespace

// Qt Test runs the private slots as cases in the order declared. The open screen they work on
// comes from the base class through host().
class AccessibilityTest : public desktop_test::ScreenTestCase {
  Q_OBJECT

 private slots:
  void every_control_of_the_screen_has_its_own_name_and_role();
  void search_list_names_its_parts_and_reads_the_checks_where_the_focus_is();
  void designer_names_its_lists_text_and_tables();
  // Qt Test pairs this with text_spans by the _data suffix and runs text_spans once for each row
  // added here, so the two names must change together.
  void text_spans_data();
  void text_spans();
  void every_text_field_answers_every_offset_and_boundary();
  void qt_dialogs_fields_answer_at_their_end();
};

void AccessibilityTest::every_control_of_the_screen_has_its_own_name_and_role() {
  // No assistive program is attached during the test, so accessibility is switched on by hand. The
  // cases that query the interfaces each do this, which lets them run alone.
  QAccessible::setActive(true);
  const auto names = check_tree(host().screen_window());
  // check_tree only records its failures, so the case has to stop here itself before it compares
  // single names.
  if (QTest::currentTestFailed()) return;
  // Only a selection is pinned to exact words; the other controls have passed check_tree's general
  // rules. Radio buttons carry their group's caption because "Lista" alone would read the same in
  // Serviço and in Dieta, and names may not repeat.
  const std::map<QString, QString> expected{
      {QStringLiteral("medFilial"), QStringLiteral("Filial")},
      {QStringLiteral("edtFilial"), QStringLiteral("Nome da filial")},
      {QStringLiteral("depIni"), QStringLiteral("Período de")},
      {QStringLiteral("depFin"), QStringLiteral("Período até")},
      {QStringLiteral("medHoraIni"), QStringLiteral("Horário de Administração de")},
      {QStringLiteral("medHoraFim"), QStringLiteral("Horário de Administração até")},
      {QStringLiteral("rbtTodosServico"), QStringLiteral("Serviço: Todos")},
      {QStringLiteral("rbtListaDieta"), QStringLiteral("Dieta: Lista")},
      {QStringLiteral("btpFilial"), QStringLiteral("Pesquisar Filial")},
      {QStringLiteral("btpServico"), QStringLiteral("Pesquisar Serviço")},
      {QStringLiteral("sbtPrint"), QStringLiteral("Imprimir")},
      {QStringLiteral("sbtReportEdit"), QStringLiteral("Editar relatório")},
  };
  for (const auto& [control, name] : expected) {
    const auto found = names.find(control);
    // This has to come before the comparison, which would otherwise read through the end iterator
    // when a control is missing.
    QVERIFY2(found != names.end(), qPrintable(control + QStringLiteral(" is not in the tree")));
    QCOMPARE(found->second, name);
  }
  // On Linux Qt names a combo box by its value (the report shown) and
  // tells its label through a relation: the label is its own.
  QCOMPARE(host().peer("cbbReportNames").accessibleName(), QStringLiteral("Relatório"));
  QAccessibleInterface* reports = QAccessible::queryAccessibleInterface(&host().peer("cbbReportNames"));
  QStringList labels;
  // Each relation pairs an interface with its kind; the name read is that of the label at the
  // other end, not of the combo box. Comparing the whole list also demands that there be exactly
  // one label.
  for (const auto& [label, relation] : reports->relations(QAccessible::Label)) labels << label->text(QAccessible::Name);
  QCOMPARE(labels, QStringList{QStringLiteral("Relatório")});
  // The calendar buttons, inside their date fields.
  auto& start = host().peer_as<desktop::DateLineEdit>("depIni");
  QAccessibleInterface* calendar = QAccessible::queryAccessibleInterface(&start.calendar_button());
  // The button's name includes its field's name, which keeps the calendar buttons of the two date
  // fields apart.
  QCOMPARE(calendar->text(QAccessible::Name), QStringLiteral("Calendário: Período de"));
  // A radio button reads its own state.
  QAccessibleInterface* todos = QAccessible::queryAccessibleInterface(&host().peer("rbtTodosServico"));
  QVERIFY(todos->state().checkable);
  QVERIFY(todos->state().checked);
}

void AccessibilityTest::search_list_names_its_parts_and_reads_the_checks_where_the_focus_is() {
  QAccessible::setActive(true);
  // Set only inside the handler when everything held, and verified after the list has closed.
  bool checked = false;
  // The handler has to be in place before F2 opens the list, because a modal dialog keeps control
  // until something closes it.
  on_next_modal([&](QWidget& modal) {
    auto* list = dynamic_cast<desktop::SearchListDialog*>(&modal);
    if (list == nullptr) return false;
    check_tree(*list);
    QTest::keyClick(&list->filter_box(), Qt::Key_Down);  // into the list, on the first row's code
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(&list->table());
    QAccessibleTableInterface* cells = table->tableInterface();
    const QModelIndex current = list->table().currentIndex();
    // The cell is the one the focus is on, not the check cell in column 0. The same interface is
    // asked again after Space, so the change has to show through an object a screen reader already
    // holds.
    QAccessibleInterface* focused = cells->cellAt(current.row(), current.column());
    // Before: a box that can be checked and is not, and says so.
    const bool unchecked = focused->state().checkable && !focused->state().checked &&
                           focused->text(QAccessible::Description) == QStringLiteral("não marcado");
    QTest::keyClick(&list->table(), Qt::Key_Space);
    // Column 0 of the same row holds the check box itself, which needs a name although the focus
    // stands on another column.
    QAccessibleInterface* box = cells->cellAt(current.row(), 0);
    // Qt makes the header cells afresh at each call and leaves them to the
    // caller; its cache takes them, to delete them with the rest.
    const auto headers = box->tableCellInterface()->columnHeaderCells();
    for (QAccessibleInterface* header : headers) QAccessible::registerAccessibleInterface(header);
    // QVERIFY can not be used in a lambda that returns bool, so the conditions are gathered into
    // one flag. The column test makes sure the state was read from a cell other than the check
    // cell.
    if (unchecked && current.column() != 0 && focused->state().checkable && focused->state().checked &&
        focused->text(QAccessible::Description) == QStringLiteral("marcado") &&
        !box->text(QAccessible::Name).isEmpty() && headers.size() == 1 &&
        headers.front()->text(QAccessible::Name) == QStringLiteral("Marcado"))
      checked = true;
    // The list is closed whatever was found, so a failed check ends in a message and not in a
    // dialog left open.
    list->reject();
    return true;
  });
  QWidget& lista = host().peer("rbtListaServico");
  // A radio button takes clicks only on its indicator and text, so the click goes near the left
  // edge at mid height and not to the widget's centre, which may be empty space.
  QTest::mouseClick(&lista, Qt::LeftButton, {}, QPoint(4, lista.height() / 2));
  QTRY_VERIFY(host().screen().rbtListaServico.Checked());
  QTest::keyClick(&lista, Qt::Key_F2);
  QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
  // check_tree ran inside the handler, where its failures could not end the case; they are picked
  // up here.
  QVERIFY(!QTest::currentTestFailed());
  QVERIFY2(checked,
           "the focused code cell reads the row's checked state, and says it; "
           "the check cell and its column have names");
}

void AccessibilityTest::designer_names_its_lists_text_and_tables() {
  QAccessible::setActive(true);
  std::map<QString, std::pair<QString, QAccessible::Role>> heard;
  bool buttons_in_sight = false, fits_small_screen = false;
  on_next_modal([&](QWidget& modal) {
    // The designer is told by its object name, which is also what the cast to QDialog further down
    // relies on.
    if (modal.objectName() != QStringLiteral("reportDesigner")) return false;
    for (const char* name : {"queries", "params", "sql", "columns", "data"}) {
      auto* widget = modal.findChild<QWidget*>(QString::fromLatin1(name));
      QAccessibleInterface* node = QAccessible::queryAccessibleInterface(widget);
      heard[QString::fromLatin1(name)] = {node->text(QAccessible::Name), node->role()};
    }
    // The buttons stay within the window however small it is made, down
    // to what the smallest screen leaves inside a window's frame.
    fits_small_screen = modal.minimumSizeHint().height() <= 560 && modal.minimumSizeHint().width() <= 1000;
    modal.resize(640, 360);
    // Pending layout work is carried out first, so the button's place is read after the resize has
    // taken effect.
    QApplication::processEvents();
    auto* close = modal.findChild<QPushButton*>(QStringLiteral("close"));
    // The button may sit inside nested containers, so its corner is translated to the dialog's
    // coordinates. The comparison uses the dialog's actual rectangle, because a widget is not made
    // smaller than its minimum size even when 640 by 360 is asked for.
    buttons_in_sight =
        close->isVisible() && modal.rect().contains(QRect(close->mapTo(&modal, QPoint(0, 0)), close->size()));
    static_cast<QDialog&>(modal).reject();
    return true;
  });
  QTest::mouseClick(&host().peer("sbtReportEdit"), Qt::LeftButton);
  QTRY_VERIFY(!heard.empty());
  const std::map<QString, std::pair<QString, QAccessible::Role>> expected{
      {QStringLiteral("queries"), {QStringLiteral("Consultas"), QAccessible::List}},
      {QStringLiteral("params"), {QStringLiteral("Parâmetros declarados"), QAccessible::List}},
      {QStringLiteral("sql"), {QStringLiteral("SQL"), QAccessible::EditableText}},
      {QStringLiteral("columns"), {QStringLiteral("Colunas"), QAccessible::Table}},
      {QStringLiteral("data"), {QStringLiteral("Dados (com os filtros da tela)"), QAccessible::Table}},
  };
  for (const auto& [name, what] : expected) {
    // Indexing a missing name gives an empty entry, so a widget that was not heard fails the
    // comparison.
    QCOMPARE(heard[name].first, what.first);
    QCOMPARE(heard[name].second, what.second);
  }
  QVERIFY(buttons_in_sight);
  QVERIFY(fits_small_screen);
}

void AccessibilityTest::text_spans_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("offset");
  QTest::addColumn<int>("kind");
  QTest::addColumn<QString>("at");
  QTest::addColumn<QString>("before");
  QTest::addColumn<QString>("after");
  // The kinds are held as int because a row's values must have the type of their column;
  // text_spans casts them back to the enum.
  const int word = QAccessible::WordBoundary;
  const int character = QAccessible::CharBoundary;
  const int sentence = QAccessible::SentenceBoundary;
  const int line = QAccessible::LineBoundary;
  const QString ward = QStringLiteral("UTI Adulto, 2º andar");
  // A run of blanks is a piece of its own: "UTI" covers 0 to 3, so what follows is the blank at 3
  // and not "Adulto". Nothing comes before offset 0.
  QTest::newRow("word at the start") << ward << 0 << word << "UTI" << QString() << " ";
  // Offset 6 falls within "Adulto", which covers 4 to 10. The whole word is given, not just the
  // part from the offset on.
  QTest::newRow("word inside") << ward << 6 << word << "Adulto"
                               << " "
                               << ",";
  QTest::newRow("punctuation alone") << ward << 10 << word << ","
                                     << "Adulto"
                                     << " ";
  // The text has 20 characters, so offset 20 has none of its own. For words it still belongs to
  // the last one, "andar", from 15 to 20.
  QTest::newRow("word at the end") << ward << int(ward.size()) << word << "andar"
                                   << " " << QString();
  // The same offset asked by character gives an empty piece, and the one before it is the "r" at
  // 19.
  QTest::newRow("char at the end") << ward << int(ward.size()) << character << ""
                                   << "r" << QString();
  QTest::newRow("char inside") << ward << 1 << character << "T"
                               << "U"
                               << "I";
  QTest::newRow("line is the whole field") << ward << 4 << line << ward << QString() << QString();
  QTest::newRow("empty field, word") << QString() << 0 << word << "" << QString() << QString();
  QTest::newRow("blanks only") << QStringLiteral("   ") << 3 << word << "   " << QString() << QString();
  // Offset 12 is in the second sentence, which starts at 11. The blank between the two belongs to
  // the first, so no character falls between pieces.
  QTest::newRow("sentences") << QStringLiteral("Sem dieta. Jejum!") << 12 << sentence << "Jejum!"
                             << "Sem dieta. " << QString();
  // One past the length is out of range and gives nothing in any direction, unlike the length
  // itself.
  QTest::newRow("past the end") << ward << int(ward.size()) + 1 << word << QString() << QString() << QString();
  // The emoji takes two UTF-16 units, 1 and 2, so the character at 1 covers 1 to 3 and "b" follows
  // at 3. Stepping by single units would cut the pair in half.
  QTest::newRow("surrogate pair") << QStringLiteral("a\U0001F600b") << 1 << character << QStringLiteral("\U0001F600")
                                  << "a"
                                  << "b";
}

void AccessibilityTest::text_spans() {
  QFETCH(QString, text);
  QFETCH(int, offset);
  QFETCH(int, kind);
  QFETCH(QString, at);
  QFETCH(QString, before);
  QFETCH(QString, after);
  const auto boundary = static_cast<QAccessible::TextBoundaryType>(kind);
  const auto piece = [&](desktop::TextSpan span) {
    // A negative start stands for no span and becomes a null string. QString compares null and
    // empty as equal, so an empty span and no span look alike to these rows.
    return span.start < 0 ? QString() : text.mid(span.start, span.end - span.start);
  };
  QCOMPARE(piece(desktop::span_at(text, offset, boundary)), at);
  QCOMPARE(piece(desktop::span_before(text, offset, boundary)), before);
  QCOMPARE(piece(desktop::span_after(text, offset, boundary)), after);
}

void AccessibilityTest::every_text_field_answers_every_offset_and_boundary() {
  QAccessible::setActive(true);
  vcl::Application().Dispatch([&] {
    // An empty field has no offset above 0, so two fields get text to give the boundaries
    // something to split.
    host().screen().medFilial.Text("1");
    host().screen().depIni.Text("01/12/2026");
  });
  const auto fields = host().screen_window().findChildren<QLineEdit*>();
  // Without this an empty list would let the loop pass with nothing checked.
  QVERIFY(!fields.isEmpty());
  for (QLineEdit* field : fields) {
    check_boundaries(*field);
    // check_boundaries stops at its first fault but only records it, so the loop has to end
    // itself.
    if (QTest::currentTestFailed()) return;
  }
}

void AccessibilityTest::qt_dialogs_fields_answer_at_their_end() {
  QAccessible::setActive(true);
  QFileDialog dialog(&host().window, QStringLiteral("Salvar relatório como"));
  // A native dialog would have no Qt line edits to find; this option makes the file dialog build
  // its own widgets.
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // The chosen name contains a blank, digits and a dot, which gives the name field several pieces
  // to split.
  dialog.selectFile(QStringLiteral("VMQ350 dezembro.pdf"));
  const auto fields = dialog.findChildren<QLineEdit*>();
  QVERIFY(!fields.isEmpty());
  for (QLineEdit* field : fields) {
    check_boundaries(*field);
    if (QTest::currentTestFailed()) return;
  }
  // A password is read as the screen shows it.
  QLineEdit password;
  password.setEchoMode(QLineEdit::Password);
  password.setText(QStringLiteral("segredo"));
  QAccessibleInterface* node = QAccessible::queryAccessibleInterface(&password);
  QVERIFY(node->state().passwordEdit);
  QVERIFY(!node->text(QAccessible::Value).contains(QStringLiteral("segredo")));
  // "segredo" has 7 characters, so 0 to 7 asks for the whole field. The text interface is a second
  // way to the content besides the value, and must hide it too.
  QVERIFY(!node->textInterface()->text(0, 7).contains(QStringLiteral("segredo")));
  // The boundaries are measured on the text the interface gives, so the masked characters have to
  // be consistent at every offset as well.
  check_boundaries(password);
}

// Widgets need a QApplication, which this macro creates before running the cases.
QTEST_MAIN(AccessibilityTest)
#include "accessibility_test.moc"
