// The desktop host driven through its real widgets on the offscreen
// platform: keys, Tab and mouse clicks reach the model only the way a user's
// would, and every dialog is the real one, answered from its event loop.
#include <QAbstractButton>
#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <fstream>
#include <memory>

#include "apps/desktop/date_line_edit.h"
#include "apps/desktop/masked_line_edit.h"
#include "apps/desktop/report_designer_window.h"
#include "apps/desktop/report_preview_window.h"
#include "apps/desktop/search_list_dialog.h"
#include "apps/desktop/user_actions.h"
#include "apps/desktop/ward_messages.h"
#include "desktop_fixture.h"
#include "host/db/driver.h"
#include "module/cli_vmq35000.h"
#include "screen_test_case.h"

using desktop_test::answer_message;
using desktop_test::on_next_modal;

namespace {

// The text as the field shows it, mask separators and blanks included, so an empty time reads "  :
// ". Casting to a reference makes a peer that is not a QLineEdit throw std::bad_cast instead of
// being read through a null pointer.
QString display_of(QWidget& widget) { return dynamic_cast<QLineEdit&>(widget).text(); }

}  // namespace

// QtTest runs the private slots as tests, and a slot named like a test plus `_data` fills that
// test's table, so the two names must change together. The tests take the screen from host()
// already open and act on it through its peers. They then check both sides, the widget the user
// sees and the model behind it. Where the result may arrive through the event loop they wait with
// the QTRY_ macros. Dialog answers are set up before the key or click that opens the dialog.
class DesktopTest : public desktop_test::ScreenTestCase {
  Q_OBJECT

 private slots:
  void screen_opens_as_designed();
  void masked_fields_keep_the_model_rules_data();
  void masked_fields_keep_the_model_rules();
  void date_field_shows_its_weekday();
  void invalid_start_time_shows_message_and_keeps_focus();
  void leaving_the_branch_panel_validates_the_code_data();
  void leaving_the_branch_panel_validates_the_code();
  void service_list_offers_the_branch_services();
  void failed_output_check_moves_focus_to_the_field();
  void preview_reaches_the_report_engine();
  void label_variant_previews_its_sheets();
  void save_as_writes_the_chosen_file();
  void designer_saves_a_new_variant();
  void window_state_follows_both_ways();
  void saved_name_gets_the_filter_extension_data();
  void saved_name_gets_the_filter_extension();
  void long_run_progress_can_be_cancelled();
  void database_failures_read_in_portuguese_first_data();
  void database_failures_read_in_portuguese_first();
  void the_message_box_shows_the_portuguese_sentence();

 private:
  void focus_peer(const std::string& name);
  void type_into(const std::string& name, const QString& keys);
  void give_period();
};

// The qualified name is needed: inside the class the plain name finds this member, which takes no
// host.
void DesktopTest::focus_peer(const std::string& name) { desktop_test::focus_peer(host(), name); }

void DesktopTest::type_into(const std::string& name, const QString& keys) {
  desktop_test::type_into(host(), name, keys);
}

// Gives the output buttons the period they ask for, November 2026. Only digits are typed and the
// mask supplies the slashes: 30112026 becomes 30/11/2026 in the model. A mismatch here marks the
// test as failed but returns from this helper alone, so the calling test still goes on.
void DesktopTest::give_period() {
  type_into("depIni", QStringLiteral("01112026"));
  type_into("depFin", QStringLiteral("30112026"));
  QCOMPARE(host().screen().depFin.Text(), std::string("30/11/2026"));
}

void DesktopTest::screen_opens_as_designed() {
  // The first activation filled the branch from the session.
  QTRY_COMPARE(display_of(host().peer("medFilial")), QStringLiteral("0001"));
  // Reached once the branch has been filled in, so the plain comparisons below look at a screen
  // whose activation has done its work.
  auto& window = host().screen_window();
  // Factor from design units to pixels. The sizes and positions below are design values and must
  // be multiplied by it before they are compared with a widget's geometry.
  const double scale = host().view().scale();
  // At least the designed size; more where the controls need it whole.
  QVERIFY(window.width() >= qRound(381 * scale) && window.height() >= qRound(270 * scale));
  // The form shows whole, without scrolling.
  QTRY_VERIFY(window.scroll_area().viewport()->width() >= window.view().width() &&
              window.scroll_area().viewport()->height() >= window.view().height());
  QCOMPARE(window.windowTitle(), QStringLiteral("Mapa de Enteral/Parenteral"));
  QCOMPARE(host().window.mdi_area().subWindowList().size(), 1);

  QCOMPARE(host().peer_as<QLabel>("lblCodTela").text(), QStringLiteral("VMQ35000"));
  QCOMPARE(host().peer_as<QLabel>("lblCodRel").text(), QStringLiteral("VMQ350"));
  QCOMPARE(host().peer_as<QGroupBox>("gpbServico").title(), QStringLiteral("Serviço"));
  // The group box and the label are bold while the time field is not, so the weight is checked
  // control by control, not as one font for the whole form.
  QVERIFY(host().peer_as<QGroupBox>("grbHorario").font().bold());
  QVERIFY(host().peer("lblFilial").font().bold());
  QVERIFY(!host().peer("medHoraIni").font().bold());
  // Each of the four numbers is scaled and rounded by itself. At a scale of 1.5 the expected
  // rectangle is x 86 (from 85.5), y 9, width 84 and height 32 (from 31.5).
  QCOMPARE(host().peer("medFilial").geometry(),
           QRect(qRound(57 * scale), qRound(6 * scale), qRound(56 * scale), qRound(21 * scale)));

  QCOMPARE(display_of(host().peer("medHoraIni")), QStringLiteral("  :  "));
  // Colours are compared with the application palette, not with fixed values, so the test holds
  // under whatever theme the platform supplies.
  QCOMPARE(host().peer("medFilial").palette().color(QPalette::Base),
           QApplication::palette().color(QPalette::ToolTipBase));
  QCOMPARE(host().peer("edtFilial").palette().color(QPalette::Base), QApplication::palette().color(QPalette::Button));
  QCOMPARE(display_of(host().peer("edtFilial")), QStringLiteral("Hospital Central"));
  QVERIFY(!host().peer("edtFilial").isEnabled());

  auto& search = host().peer_as<QToolButton>("btpServico");
  // A button without a focus policy leaves the focus where it was when clicked. The output test
  // below relies on this: after a click on sbtPrint, the focus it finds on depIni was put there by
  // the check.
  QCOMPARE(search.focusPolicy(), Qt::NoFocus);
  QVERIFY(!search.isEnabled());
  QCOMPARE(host().peer("sbtPrint").focusPolicy(), Qt::NoFocus);
  // With all services selected there is nothing to pick, which is why the search button above is
  // disabled. Checking rbtListaServico enables it, as the service list test shows.
  QVERIFY(host().peer_as<QRadioButton>("rbtTodosServico").isChecked());
  QVERIFY(!host().peer_as<QRadioButton>("rbtListaServico").isChecked());
  QCOMPARE(host().peer_as<QComboBox>("cbbReportNames").currentText(), QStringLiteral("Mapa de Enteral/Parenteral"));
}

// `text` is what the model holds and `display` what the widget shows. They differ for times, whose
// text drops the colon (0830 against 08:30), and agree for complete dates, whose text keeps the
// slashes.
void DesktopTest::masked_fields_keep_the_model_rules_data() {
  QTest::addColumn<QString>("field");
  QTest::addColumn<QString>("keys");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("display");
  // Whether the headless host's typing gives the same: it knows no
  // separator that ends a section early.
  QTest::addColumn<bool>("like_headless");
  QTest::newRow("time, four digits") << "medHoraIni"
                                     << "0830"
                                     << "0830"
                                     << "08:30" << true;
  // Refused letters take up no position: from a1b2 the digits 1 and 2 land side by side in the
  // hours and the minutes stay blank.
  QTest::newRow("time, letters refused") << "medHoraFim"
                                         << "a1b2"
                                         << "12"
                                         << "12:  " << true;
  // After 07 the cursor already stands at the separator, so the typed colon adds nothing and 45
  // goes into the minutes.
  QTest::newRow("time, colon typed at its place") << "medHoraIni"
                                                  << "07:45"
                                                  << "0745"
                                                  << "07:45" << true;
  // Here the colon comes after one digit. It closes the hours early and pads them, so 7 becomes 07
  // before 45 is typed. The headless typing has no such rule, hence false.
  QTest::newRow("time, colon ends the hours") << "medHoraIni"
                                              << "7:45"
                                              << "0745"
                                              << "07:45" << false;
  // An hour of 24 can be typed, since the mask checks characters and not the time itself. That
  // check comes when the field is left. Backspace removes the last digit and leaves a blank in its
  // place.
  QTest::newRow("time, backspace") << "medHoraIni"
                                   << "2400\b"
                                   << "240"
                                   << "24:0 " << true;
  // The fifth character is dropped; it does not push out an earlier one.
  QTest::newRow("branch, upper case, at most four") << "medFilial"
                                                    << "ab12c"
                                                    << "AB12"
                                                    << "AB12" << true;
  QTest::newRow("date") << "depIni"
                        << "01112026"
                        << "01/11/2026"
                        << "01/11/2026" << true;
  QTest::newRow("date, slashes end day and month") << "depIni"
                                                   << "1/12/2026"
                                                   << "01/12/2026"
                                                   << "01/12/2026" << false;
  // Both cases in one row: the slash after the full day 31 adds nothing, and the one after the
  // single digit 1 closes the month as 01.
  QTest::newRow("date, slash after a full day") << "depFin"
                                                << "31/1/2027"
                                                << "31/01/2027"
                                                << "31/01/2027" << false;
  // A slash with no digit before it is ignored; it neither skips the day nor pads it to 00. The 1
  // that follows is therefore the first digit of the day.
  QTest::newRow("date, slash in an empty section") << "depIni"
                                                   << "/1"
                                                   << "1"
                                                   << "1 /  /    " << false;
}

void DesktopTest::masked_fields_keep_the_model_rules() {
  QFETCH(QString, field);
  QFETCH(QString, keys);
  QFETCH(QString, text);
  QFETCH(QString, display);
  QFETCH(bool, like_headless);
  const std::string name = field.toStdString();
  focus_peer(name);
  QWidget& widget = host().peer(name);
  // Selecting everything lets the first key replace the old content. Without it the keys would
  // meet what the field already holds, such as the 0001 that medFilial opens with.
  QTest::keyClick(&widget, Qt::Key_A, Qt::ControlModifier);
  for (QChar key : keys) {
    // Backspace has to go as a key of its own; the other characters are sent one by one as typed
    // text.
    if (key == '\b')
      QTest::keyClick(&widget, Qt::Key_Backspace);
    else
      QTest::keyClicks(&widget, QString(key));
  }
  // The model control is looked up by the same name as its peer. The cast gives null for a missing
  // component or one that is not an edit, so it is checked before use.
  auto* control = dynamic_cast<vcl::TCustomEdit*>(host().screen().FindComponent(name));
  QVERIFY(control != nullptr);
  QCOMPARE(QString::fromStdString(control->Text()), text);
  QCOMPARE(display_of(widget), display);
  // The same keys give what the headless host's typing gives.
  if (like_headless && !keys.contains('\b')) {
    // DisplayFromKeys works out the display from the whole key string at once, without a widget.
    // The backspace row is left out by the condition above, although it is marked like_headless.
    auto* masked = dynamic_cast<vcl::TMaskEdit*>(control);
    QCOMPARE(QString::fromStdString(masked->Mask().DisplayFromKeys(keys.toStdString())), display);
  }
}

void DesktopTest::date_field_shows_its_weekday() {
  auto& field = host().peer_as<desktop::DateLineEdit>("depIni");
  QLabel& label = field.weekday_label();
  // Every day of a week (1 November 2026 is a Sunday) shows its whole name,
  // inside the field, left of the calendar button.
  const QStringList names{"Domingo", "Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado"};
  // The day runs from 01 to 07, so a fixed leading zero is enough. Day 0 of the loop types
  // 01112026, a Sunday, and must show names[0], "Domingo".
  for (int day = 0; day < 7; ++day) {
    const QString day_text = QStringLiteral("0") + QString::number(day + 1);
    type_into("depIni", day_text + QStringLiteral("112026"));
    QCOMPARE(field.text(), day_text + QStringLiteral("/11/2026"));
    QCOMPARE(label.text(), names[day]);
    QVERIFY(label.isVisible());
    // The three geometry checks go together: the name fits its label uncut, the label ends before
    // the calendar button, and it starts no further left than the width of the date text.
    QVERIFY2(QFontMetrics(label.font()).horizontalAdvance(label.text()) <= label.width(), qPrintable(label.text()));
    QVERIFY(label.geometry().right() < field.calendar_button().geometry().left());
    QVERIFY(label.geometry().left() >= field.fontMetrics().horizontalAdvance(field.text()));
  }
  QCOMPARE(label.palette().color(QPalette::WindowText), QColor(Qt::blue));
  // An impossible date shows no weekday.
  type_into("depIni", QStringLiteral("31022026"));
  // February has no 31st day, so the name left by the last valid date must be both emptied and
  // hidden.
  QCOMPARE(label.text(), QString());
  QVERIFY(!label.isVisible());
}

void DesktopTest::invalid_start_time_shows_message_and_keeps_focus() {
  // All four digits are accepted while typing; it is leaving the field that has the hour refused.
  type_into("medHoraIni", QStringLiteral("2400"));
  // Must come before the Tab, because the message opens as a result of that key and waits for an
  // answer. The returned string stays empty until a message has been shown.
  auto shown = answer_message();
  QTest::keyClick(&host().peer("medHoraIni"), Qt::Key_Tab);
  QTRY_COMPARE(*shown, QStringLiteral("'24:00' hora inválida."));
  // The refusal has to hold on both sides: Qt's focus widget and the model's ActiveControl must
  // name the same field, or the next key would go to a control the model does not consider active.
  QTRY_COMPARE(QApplication::focusWidget(), &host().peer("medHoraIni"));
  QCOMPARE(host().screen().ActiveControl(), &host().screen().medHoraIni);
}

// `code` is the field's content after it is left, and it is completed even when the branch is then
// refused: 9 becomes 0009 and finds no branch. For a refused row `name` stays empty and is not
// compared.
void DesktopTest::leaving_the_branch_panel_validates_the_code_data() {
  QTest::addColumn<QString>("keys");
  QTest::addColumn<QString>("code");
  QTest::addColumn<QString>("name");
  QTest::addColumn<bool>("refused");
  QTest::newRow("short code padded") << "2"
                                     << "0002"
                                     << "Unidade Norte" << false;
  QTest::newRow("letters upper-cased") << "a001"
                                       << "A001"
                                       << "Anexo Ambulatorial Ipê" << false;
  QTest::newRow("unknown branch") << "9"
                                  << "0009"
                                  << "" << true;
}

void DesktopTest::leaving_the_branch_panel_validates_the_code() {
  QFETCH(QString, keys);
  QFETCH(QString, code);
  QFETCH(QString, name);
  QFETCH(bool, refused);
  // Typing alone must clear the old name. The comparison that follows does not wait, so it would
  // catch a name that lingers until the field is left.
  type_into("medFilial", keys);
  // Typing a new code empties the name at once.
  QCOMPARE(display_of(host().peer("edtFilial")), QString());
  // Set up for the accepted rows too. They expect no message, and the string still being empty at
  // the end shows that none appeared.
  auto shown = answer_message();
  QTest::keyClick(&host().peer("medFilial"), Qt::Key_Tab);
  QTRY_COMPARE(display_of(host().peer("medFilial")), code);
  if (refused) {
    QTRY_VERIFY(!shown->isEmpty());
    QTRY_COMPARE(QApplication::focusWidget(), &host().peer("medFilial"));
    QCOMPARE(host().screen().ActiveControl(), &host().screen().medFilial);
  } else {
    QTRY_COMPARE(display_of(host().peer("edtFilial")), name);
    // The tab order leads from the branch code to the first service option. Waiting for the name
    // and the focus first gives a stray message time to appear before its absence is checked.
    QTRY_COMPARE(QApplication::focusWidget(), &host().peer("rbtTodosServico"));
    QVERIFY(shown->isEmpty());
  }
}

void DesktopTest::service_list_offers_the_branch_services() {
  type_into("medFilial", QStringLiteral("2"));
  // Clicking the radio button takes the focus out of medFilial, so the code 2 is validated on the
  // way. That is why the name "Unidade Norte" is expected further down without a Tab.
  QTest::mouseClick(&host().peer("rbtListaServico"), Qt::LeftButton);
  QTRY_VERIFY(host().peer("btpServico").isEnabled());
  QVERIFY(host().screen().rbtListaServico.Checked());
  QCOMPARE(host().screen().edtFilial.Text(), std::string("Unidade Norte"));

  QString title;
  QStringList codes;
  // The handler returns false for a window that is not the expected dialog and true once it has
  // answered. Its captured variables carry what it saw out to the checks after the click.
  on_next_modal([&](QWidget& modal) {
    auto* dialog = dynamic_cast<desktop::SearchListDialog*>(&modal);
    if (dialog == nullptr) return false;
    title = dialog->windowTitle();
    // The codes are read before the filter is typed, so this is the full list offered for the
    // branch, in its displayed order.
    for (int r = 0; r < dialog->row_count(); ++r) codes << dialog->cell(r, 0);
    // The filter narrows the rows; "Marcar todos" marks what it shows.
    QTest::keyClicks(&dialog->filter_box(), QStringLiteral("Norte"));
    // Only CLMN1 and UTIN1 remain under the filter "Norte". PEDN1 is hidden at this point and must
    // therefore be missing from the model's list afterwards.
    dialog->findChild<QPushButton*>(QStringLiteral("checkAll"))->click();
    dialog->findChild<QPushButton*>(QStringLiteral("ok"))->click();
    return true;
  });
  QTest::mouseClick(&host().peer("btpServico"), Qt::LeftButton);
  QTRY_COMPARE(title, QStringLiteral("Serviço"));
  QCOMPARE(codes, (QStringList{"CLMN1", "PEDN1", "UTIN1"}));
  const std::string chosen = host().screen().ListaServico();
  QVERIFY2(chosen.find("CLMN1") != std::string::npos && chosen.find("UTIN1") != std::string::npos, chosen.c_str());
  QVERIFY2(chosen.find("PEDN1") == std::string::npos, chosen.c_str());
}

void DesktopTest::failed_output_check_moves_focus_to_the_field() {
  // No period is given in this test, so the click on print meets an empty start date.
  auto shown = answer_message();
  QTest::mouseClick(&host().peer("sbtPrint"), Qt::LeftButton);
  QTRY_COMPARE(*shown, QStringLiteral("Data inicial deve ser informado."));
  QTRY_COMPARE(QApplication::focusWidget(), &host().peer("depIni"));
  // Earlier activity may have left a run behind, so either no run at all or a run of another
  // routine is accepted. What must not exist is one started by the print button.
  QVERIFY(host().screen().LastRun() == nullptr || host().screen().LastRun()->routine != "sbtPrintClick");
}

void DesktopTest::preview_reaches_the_report_engine() {
  give_period();
  bool previewed = false;
  on_next_modal([&](QWidget& modal) {
    auto* preview = dynamic_cast<desktop::ReportPreviewWindow*>(&modal);
    if (preview == nullptr) return false;
    const auto* run = host().screen().LastRun();
    // Returning false here leaves the preview open to be looked at again. Closing it before a
    // query is recorded would leave the checks below nothing to read.
    if (run == nullptr || run->queries.empty()) return false;  // pages not painted yet
    previewed = true;
    preview->reject();
    return true;
  });
  QTest::mouseClick(&host().peer("sbtPreview"), Qt::LeftButton);
  QTRY_VERIFY(previewed);
  const auto* run = host().screen().LastRun();
  QVERIFY(run != nullptr);
  QCOMPARE(run->routine, std::string("sbtPreviewClick"));
  // The branch is the one the screen opened with. The two values "T" are what the query receives
  // when nothing but the period has been entered.
  QCOMPARE(run->queries.front().params.ParamByName("P_CDFILIAL").AsString(), std::string("0001"));
  QCOMPARE(run->queries.front().params.ParamByName("P_TCDSERVFILI").AsString(), std::string("T"));
  QCOMPARE(run->queries.front().params.ParamByName("P_TCDDIETPAD").AsString(), std::string("T"));
  // A preview is recorded under the fixed word "preview", whereas saving records the path of the
  // written file.
  QCOMPARE(run->outputs, std::vector<std::string>{"preview"});
}

// Chosen in the report list as a user does: with the keyboard, which emits
// the combo's activation.
void DesktopTest::label_variant_previews_its_sheets() {
  // Without a period the output check would stop the run with a message and no preview would open.
  give_period();
  auto& combo = host().peer_as<QComboBox>("cbbReportNames");
  // findText gives -1 for a missing entry. Requiring more than 0 also rules out the first entry,
  // so at least one Down key is needed below.
  const int labels = combo.findText(QStringLiteral("Etiquetas de administração"));
  QVERIFY(labels > 0);
  combo.setFocus();
  // One Down for each step from the entry current at the start: from index 0 to index 2 that is
  // two key presses.
  for (int i = combo.currentIndex(); i < labels; ++i) QTest::keyClick(&combo, Qt::Key_Down);
  // The preview must not be requested before the model has followed the combo, or the previous
  // report would run.
  QTRY_COMPARE(QString::fromStdString(host().screen().cbbReportNames.Text()),
               QStringLiteral("Etiquetas de administração"));
  QString counter;
  on_next_modal([&](QWidget& modal) {
    auto* preview = dynamic_cast<desktop::ReportPreviewWindow*>(&modal);
    if (preview == nullptr) return false;
    counter = preview->page_counter();
    preview->reject();
    return true;
  });
  QTest::mouseClick(&host().peer("sbtPreview"), Qt::LeftButton);
  QTRY_VERIFY(!counter.isEmpty());
  // " de N ": the sheets of the labels' own run.
  QVERIFY(counter.trimmed().mid(3).toInt() > 0);
  // The labels' own query ran, not the map's.
  const auto* run = host().screen().LastRun();
  QVERIFY(run != nullptr && !run->queries.empty());
  QCOMPARE(run->queries.front().name, std::string("qryEtiquetas"));
}

void DesktopTest::save_as_writes_the_chosen_file() {
  give_period();
  // The directory and the file written into it are deleted when this object goes out of scope, so
  // the test leaves nothing behind.
  QTemporaryDir out;
  QVERIFY(out.isValid());
  // Given without an extension on purpose, so that the chosen filter has to supply it.
  const QString chosen = out.filePath(QStringLiteral("mapa"));
  QString title;
  on_next_modal([&](QWidget& modal) {
    auto* dialog = dynamic_cast<QFileDialog*>(&modal);
    if (dialog == nullptr) return false;
    title = dialog->windowTitle();
    dialog->selectNameFilter(dialog->nameFilters().at(2));  // CSV
    desktop_test::choose_file(*dialog, chosen);
    // QFileDialog makes accept() protected while QDialog has it public. The call through the base
    // is virtual and still runs QFileDialog's own checks of the name.
    static_cast<QDialog*>(dialog)->accept();  // the button's own path
    return true;
  });
  QTest::mouseClick(&host().peer("sbtSalvarComo"), Qt::LeftButton);
  QTRY_VERIFY(!title.isEmpty());
  const std::string written = chosen.toStdString() + ".csv";
  QTRY_VERIFY(std::filesystem::exists(written));
  QVERIFY(std::filesystem::file_size(written) > 0);
  const auto* run = host().screen().LastRun();
  QVERIFY(run != nullptr);
  QCOMPARE(run->routine, std::string("sbtSalvarComoClick"));
  // The run must list the final path with its added .csv, not the name typed in the dialog.
  QCOMPARE(run->outputs, std::vector<std::string>{written});
}

void DesktopTest::designer_saves_a_new_variant() {
  QString prompt;
  QStringList params;
  QString sql;
  on_next_modal([&](QWidget& modal) {
    auto* designer = dynamic_cast<desktop::ReportDesignerWindow*>(&modal);
    if (designer == nullptr) return false;
    for (int i = 0; i < designer->param_list().count(); ++i) params << designer->param_list().item(i)->text();
    sql = designer->sql_box().toPlainText();
    // Set up inside the outer handler, before newVariant is clicked: that click opens the title
    // prompt, which needs its answer ready while the designer is still open.
    on_next_modal([&](QWidget& inner) {
      auto* input = dynamic_cast<QInputDialog*>(&inner);
      if (input == nullptr) return false;
      prompt = input->windowTitle() + "|" + input->labelText();
      input->setTextValue(QStringLiteral("Mapa por serviço"));
      input->accept();
      return true;
    });
    designer->findChild<QPushButton*>(QStringLiteral("newVariant"))->click();
    // The designer is dismissed by rejecting it; the new variant must nevertheless be on disk and
    // in the list, as checked below.
    designer->reject();
    return true;
  });
  QTest::mouseClick(&host().peer("sbtReportEdit"), Qt::LeftButton);
  QTRY_COMPARE(prompt, QStringLiteral("Título do relatório|Informe o título do relatório:"));
  QVERIFY(params.contains(QStringLiteral("P_DTINI (data)")));
  QVERIFY(params.contains(QStringLiteral("P_HRCONSCONFINI (número)")));
  QVERIFY(sql.startsWith(QStringLiteral("SELECT")));
  // Variants 1 to 5 are bundled: the new one is the user's first.
  QVERIFY(std::filesystem::exists(reports_dir() / "VMQ350.u1.json"));
  auto& combo = host().peer_as<QComboBox>("cbbReportNames");
  // Six entries were there before, so the new one makes seven and stands last, at index 6.
  QTRY_COMPARE(combo.count(), 7);
  QCOMPARE(combo.itemText(6), QStringLiteral("Mapa por serviço"));
  // Puts the reports folder back as it was before this test.
  std::filesystem::remove(reports_dir() / "VMQ350.u1.json");
}

void DesktopTest::window_state_follows_both_ways() {
  auto& window = host().screen_window();
  auto& form = host().screen();
  // The typed time serves as a marker: finding 0800 again after minimising and reopening shows
  // that the form kept its content.
  type_into("medHoraIni", QStringLiteral("0800"));
  window.showMinimized();
  QTRY_COMPARE(form.WindowState(), vcl::TWindowState::wsMinimized);

  // A second request brings the same screen back in normal state.
  host().open_screen();
  // Addresses are compared, because a newly created screen could otherwise look the same.
  QCOMPARE(&host().screen(), &form);
  QCOMPARE(&host().screen_window(), &window);
  QCOMPARE(form.WindowState(), vcl::TWindowState::wsNormal);
  QTRY_VERIFY(!window.isMinimized());
  QCOMPARE(form.medHoraIni.Text(), std::string("0800"));

  // The change starts in the model here and the window has to follow; showNormal() below tests the
  // opposite direction.
  vcl::Application().Dispatch([&] { form.WindowState(vcl::TWindowState::wsMaximized); });
  QTRY_VERIFY(window.isMaximized());
  window.showNormal();
  QTRY_COMPARE(form.WindowState(), vcl::TWindowState::wsNormal);

  // Closing the window closes the form; the model frees it and the window goes.
  window.close();
  // From here on `form` and `window` refer to objects that are being freed, so the remaining
  // checks go through host() alone.
  QTRY_VERIFY(!host().screen_open());
  QTRY_COMPARE(host().window.mdi_area().subWindowList().size(), 0);
}

// `filter` is an index into the filter list built in the test: 0 is PDF, 1 XLSX, 2 CSV and 3 HTML.
void DesktopTest::saved_name_gets_the_filter_extension_data() {
  QTest::addColumn<QString>("chosen");
  QTest::addColumn<int>("filter");
  QTest::addColumn<QString>("expected");
  QTest::newRow("none given") << "/tmp/mapa" << 0 << "/tmp/mapa.pdf";
  // An extension that belongs to one of the filters wins over the selected filter, so no .pdf is
  // added to mapa.csv.
  QTest::newRow("known kept") << "/tmp/mapa.csv" << 0 << "/tmp/mapa.csv";
  // The extension is recognised whatever its case, and the name keeps the case the user typed.
  QTest::newRow("upper case known") << "/tmp/MAPA.XLSX" << 2 << "/tmp/MAPA.XLSX";
  // "v2" belongs to none of the filters, so it counts as part of the name and .html is appended
  // instead of replacing it.
  QTest::newRow("other dot") << "/tmp/mapa.v2" << 3 << "/tmp/mapa.v2.html";
}

void DesktopTest::saved_name_gets_the_filter_extension() {
  QFETCH(QString, chosen);
  QFETCH(int, filter);
  QFETCH(QString, expected);
  const std::vector<vcl::FileFilter> filters{
      {"PDF (*.pdf)", "pdf"}, {"XLSX (*.xlsx)", "xlsx"}, {"CSV (*.csv)", "csv"}, {"HTML (*.html)", "html"}};
  QCOMPARE(QString::fromStdString(desktop::with_filter_extension(chosen.toStdString(), filters,
                                                                 &filters[static_cast<std::size_t>(filter)])),
           expected);
}

void DesktopTest::long_run_progress_can_be_cancelled() {
  desktop::DesktopReportFrontEnd progress(&host().window);
  // With no delay the window is due at the first progress call, so the test need not run long
  // enough for it to appear.
  progress.set_progress_delay(std::chrono::milliseconds(0));
  // Runs happen inside a user action, as the output buttons start them.
  bool first = false;
  bool shown = false;
  bool after_cancel = true;
  QString label;
  // The results are stored in variables and checked afterwards, since a failing QVERIFY inside the
  // lambda would return from the lambda and not from the test.
  desktop::run_user_action([&] {
    first = progress.progress(1024);
    if (QProgressDialog* dialog = progress.progress_dialog()) {
      shown = dialog->isVisible();
      label = dialog->labelText();
      dialog->cancel();
    }
    // progress() answers whether the run may go on: true for the first call, false once the user
    // has cancelled.
    after_cancel = progress.progress(2048);
  });
  QVERIFY(first);
  QVERIFY(shown);
  QVERIFY(label.startsWith(QStringLiteral("Lendo… 1.024")));  // the locale's thousands separator
  QVERIFY(!after_cancel);
  // The end of the action closed the window; a new run starts uncancelled.
  QVERIFY(progress.progress_dialog() == nullptr);
  // The same front end object is used again, so this shows that the cancellation ended with the
  // action and does not stop later runs.
  bool again = false;
  desktop::run_user_action([&] { again = progress.progress(1024); });
  QVERIFY(again);
}

void DesktopTest::database_failures_read_in_portuguese_first_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("first");  // empty: shown as it is
  const QString lost = QStringLiteral("A conexão com o banco de dados caiu");
  const QString login = QStringLiteral("O servidor recusou o usuário ou a senha");
  const QString reach = QStringLiteral("Não foi possível conectar ao banco de dados");
  // The text mentions both a lost connection and a refused one. The loss has to win; matching
  // "Connection refused" first would give the `reach` sentence, as in the "server not reachable"
  // row.
  QTest::newRow("lost, its reason a refused connect")
      << "postgresql: the connection to the database was lost and could not be made again: connection to server "
         "at \"127.0.0.1\", port 5432 failed: Connection refused\n\tIs the server running on that host?"
      << lost;
  QTest::newRow("lost on firebird")
      << "firebird: the connection to the database was lost and could not be made again: Unable to complete "
         "network request to host"
      << lost;
  QTest::newRow("wrong password, postgresql")
      << "postgresql: connection to server at \"127.0.0.1\" failed: FATAL:  password authentication failed for "
         "user \"nutri\""
      << login;
  // Firebird words a refused login quite differently from PostgreSQL, yet both must lead to the
  // same sentence.
  QTest::newRow("wrong password, firebird")
      << "firebird: Your user name and password are not defined. Ask your database administrator" << login;
  QTest::newRow("server not reachable") << "postgresql: could not connect to server: Connection refused" << reach;
  QTest::newRow("operator mismatch")
      << "the operator 'NUTRI' named in the settings is not the one the database login 'ADMIN' stands for"
      << QStringLiteral("O operador das configurações não é o do usuário");
  // A message already written for the user must come back unchanged, with no sentence put in
  // front.
  QTest::newRow("already the user's") << "Filial '0009' não cadastrada." << QString();
}

void DesktopTest::database_failures_read_in_portuguese_first() {
  QFETCH(QString, text);
  QFETCH(QString, first);
  // The translation is called directly, without a message box; the next test covers the way from a
  // thrown error to the box.
  const QString shown = desktop::ward_message(text.toStdString());
  if (first.isEmpty()) {
    QCOMPARE(shown, text);
    return;
  }
  QVERIFY2(shown.startsWith(first), qPrintable(shown));
  // The server's own words stay, after the sentence.
  QVERIFY2(shown.endsWith(QStringLiteral("\n\n") + text), qPrintable(shown));
}

void DesktopTest::the_message_box_shows_the_portuguese_sentence() {
  const auto message = desktop_test::answer_message();
  // The exception is thrown inside Dispatch, which has to turn it into a message box and not let
  // it escape into the test. The answer is therefore set up beforehand.
  vcl::Application().Dispatch([] {
    throw host::db::DatabaseError(
        "postgresql: the connection to the database was lost and could not be made again: timeout expired");
  });
  QTRY_VERIFY(!message->isEmpty());
  // Both ends of the text are checked: the Portuguese sentence leads and the server's own words
  // still close the message.
  QVERIFY2(message->startsWith(QStringLiteral("A conexão com o banco de dados caiu")), qPrintable(*message));
  QVERIFY(message->endsWith(QStringLiteral("timeout expired")));
}

// Supplies main() with a QApplication, which the widgets need. As the Q_OBJECT class is declared
// in this .cpp, its generated moc code has to be included below it.
QTEST_MAIN(DesktopTest)
#include "desktop_test.moc"
