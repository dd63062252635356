// What a user of any desktop program expects and notices in a day's use:
// the status bar tells every output and forgets a refused one, the arrows
// select within a radio group, the field at fault comes back selected,
// counts read with the locale's separators, help and "Sobre", the windows
// menu, the last report kept, and a definition gone while the screen is
// open. Real keys and clicks on the real widgets (offscreen).
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QRadioButton>
#include <QScreen>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBrowser>
#include <QtTest>

#include <algorithm>
#include <filesystem>

#include "apps/desktop/report_preview_window.h"
#include "apps/desktop/search_list_dialog.h"
#include "apps/version.h"
#include "desktop_fixture.h"
#include "host/report/report_front_end.h"
#include "screen_test_case.h"

using desktop_test::active_control;
using desktop_test::answer_message;
using desktop_test::on_next_modal;

namespace {

// Gives the status bar's temporary message, which is an empty string when there is none.
QString status_of(desktop_test::DesktopHost& host) { return host.window.statusBar()->currentMessage(); }

}  // namespace

class DailyUseTest : public desktop_test::ScreenTestCase {
  Q_OBJECT

 private slots:
  void preview_outputs_reach_the_status_bar_and_a_refusal_clears_it();
  void refused_field_comes_back_with_its_text_selected();
  void arrows_select_within_a_radio_group_and_f2_lists_at_once();
  void counts_read_with_the_thousands_separator();
  void help_about_title_and_windows_menu();
  void last_report_choice_is_kept();
  void branch_list_reads_by_code();
  void definition_gone_while_open_is_named_and_the_list_read_again();
  void own_copy_gone_while_open_gives_way_to_the_bundled_one();

 private:
  void type_into(const std::string& name, const QString& keys) { desktop_test::type_into(host(), name, keys); }
  // The dates are typed as bare digits and the field puts in the slashes: 01122026 becomes
  // 01/12/2026. A run without a start date is refused, so the cases that need a report to run call
  // this first.
  void give_period() {
    type_into("depIni", QStringLiteral("01122026"));
    type_into("depFin", QStringLiteral("31122026"));
  }
};

void DailyUseTest::preview_outputs_reach_the_status_bar_and_a_refusal_clears_it() {
  give_period();
  QTemporaryDir out;
  const QString saved = out.filePath(QStringLiteral("da-visualizacao.pdf"));
  // An older message is planted, so the later comparison proves that saving from the preview
  // replaced it.
  host().window.statusBar()->showMessage(QStringLiteral("Relatório salvo em /antigo/mapa.csv"));
  QString status_after_save;
  QSize dialog_size;
  int after_end = 0, after_home = 0, pages = 0;
  bool done = false;
  // The handler must be registered before the click on the preview button. It does all its work
  // while the preview is open and leaves the results in the locals above, to be compared once the
  // window has closed.
  on_next_modal(
      [&](QWidget& modal) {
        auto* preview = dynamic_cast<desktop::ReportPreviewWindow*>(&modal);
        if (preview == nullptr) return false;
        // Shortcuts are matched only in the active window, so the preview is made active and
        // waited for before any key is sent.
        QApplication::setActiveWindow(preview);
        if (!QTest::qWaitForWindowActive(preview)) return false;
        // The page number box has the focus as the window opens.
        auto* page_box = preview->findChild<QSpinBox*>(QStringLiteral("previewPage"));
        // The page box is the hard case for these keys: an editing field has its own use for Home
        // and End, yet the preview has to turn to the last and the first page.
        page_box->setFocus();
        pages = page_box->maximum();
        QTest::keyClick(page_box, Qt::Key_End, Qt::ControlModifier);
        after_end = preview->current_page();
        QTest::keyClick(page_box, Qt::Key_Home, Qt::ControlModifier);
        after_home = preview->current_page();
        // A second handler, for the file dialog that Ctrl+S opens over the preview. It too has to
        // be set before the key is sent.
        on_next_modal([&](QWidget& inner) {
          auto* dialog = dynamic_cast<QFileDialog*>(&inner);
          if (dialog == nullptr) return false;
          dialog_size = dialog->size();
          desktop_test::choose_file(*dialog, saved);
          // QFileDialog declares accept as protected, so it is called through QDialog, where it is
          // public; the call is virtual and still runs the file dialog's own version.
          static_cast<QDialog*>(dialog)->accept();
          return true;
        });
        QTest::keyClick(preview, Qt::Key_S, Qt::ControlModifier);
        // Read while the preview is still open, to show that the message arrives with the save and
        // not when the window closes.
        status_after_save = status_of(host());
        preview->reject();
        done = true;
        return true;
      },
      30000);
  QTest::mouseClick(&host().peer("sbtPreview"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
  // With a single page, Ctrl+End and Ctrl+Home would land on the same page and the next two checks
  // would prove nothing.
  QVERIFY(pages > 1);
  QCOMPARE(after_end, pages);
  QCOMPARE(after_home, 1);
  QVERIFY(std::filesystem::exists(saved.toStdString()));
  QCOMPARE(status_after_save, QStringLiteral("Relatório salvo em ") + saved);
  // Big enough to show the file list's columns (as the screen allows).
  const QSize room = QApplication::primaryScreen()->availableGeometry().size() - QSize(8, 40);
  // The size asked for is capped by the screen, less a margin for the window's frame. On an 800 by
  // 600 screen the room is 792 by 560, so the dialog needs at least 792 by 500.
  QVERIFY2(dialog_size.width() >= std::min(800, room.width()) && dialog_size.height() >= std::min(500, room.height()),
           qPrintable(QStringLiteral("%1 x %2").arg(dialog_size.width()).arg(dialog_size.height())));
  QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
  // The message has to outlive the preview, since the user reads it after returning to the screen.
  QCOMPARE(status_of(host()), QStringLiteral("Relatório salvo em ") + saved);

  // A run refused: nothing went anywhere, and the status says nothing.
  desktop_test::focus_peer(host(), "depIni");
  QTest::keyClick(&host().peer("depIni"), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&host().peer("depIni"), Qt::Key_Delete);
  // The screen's own value is waited for, not just the widget's text, so the print that follows
  // really sees an empty start date.
  QTRY_COMPARE(host().screen().depIni.Text(), std::string());
  // Set before the click because the message box is modal. The text is filled in when the box
  // appears, which is why it is read through the pointer with a retry.
  auto shown = answer_message();
  QTest::mouseClick(&host().peer("sbtPrint"), Qt::LeftButton);
  QTRY_COMPARE(*shown, QStringLiteral("Data inicial deve ser informado."));
  // The path of the PDF saved earlier must be gone: left standing, it would read as the result of
  // this refused print.
  QCOMPARE(status_of(host()), QString());
}

void DailyUseTest::refused_field_comes_back_with_its_text_selected() {
  // The period is typed the wrong way round, from 31/12/2026 to 01/12/2026, to bring about the
  // refusal.
  type_into("depIni", QStringLiteral("31122026"));
  type_into("depFin", QStringLiteral("01122026"));
  // Typing the time moves the focus off the start date, so its return there can only come from the
  // refusal.
  type_into("medHoraIni", QStringLiteral("0800"));
  auto shown = answer_message();
  QTest::mouseClick(&host().peer("sbtPrint"), Qt::LeftButton);
  QTRY_COMPARE(*shown, QStringLiteral("Data inicial deve ser menor ou igual a data final."));
  auto& field = host().peer_as<QLineEdit>("depIni");
  QTRY_COMPARE(QApplication::focusWidget(), &field);
  // The selection is compared with the text as displayed, slashes included, so a partial selection
  // fails.
  QCOMPARE(field.selectedText(), field.displayText());
  // Typing replaces it.
  QTest::keyClicks(&field, QStringLiteral("01122026"));
  QTRY_COMPARE(host().screen().depIni.Text(), std::string("01/12/2026"));
}

void DailyUseTest::arrows_select_within_a_radio_group_and_f2_lists_at_once() {
  auto& todos = host().peer_as<QRadioButton>("rbtTodosServico");
  auto& lista = host().peer_as<QRadioButton>("rbtListaServico");
  QTest::mouseClick(&todos, Qt::LeftButton, {}, QPoint(4, todos.height() / 2));
  QTRY_COMPARE(active_control(host()), std::string("rbtTodosServico"));
  QTest::keyClick(&todos, Qt::Key_Down);
  QTRY_COMPARE(active_control(host()), std::string("rbtListaServico"));
  // The screen's control and the widget are both checked, since the arrow key reaches the widget
  // and the choice has to arrive in the screen too.
  QVERIFY(host().screen().rbtListaServico.Checked());
  QVERIFY(lista.isChecked());
  int offered = 0;
  on_next_modal([&](QWidget& modal) {
    auto* list = dynamic_cast<desktop::SearchListDialog*>(&modal);
    if (list == nullptr) return false;
    offered = list->row_count();
    // Two rows are checked, which is the number that the caption and the spoken name must show
    // further down.
    list->set_checked(0, true);
    list->set_checked(1, true);
    list->accept();
    return true;
  });
  // F2 goes straight to the button the arrow selected, with no click in between.
  QTest::keyClick(&lista, Qt::Key_F2);
  // This shows both that the list opened and that it had the two rows being checked; `offered`
  // stays 0 if the handler never ran.
  QTRY_VERIFY(offered >= 2);
  QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
  // How many were chosen, in sight beside "Lista".
  QTRY_COMPARE(lista.text(), QStringLiteral("Lista (2)"));
  // And heard: the count is in the name a screen reader reads.
  QCOMPARE(QAccessible::queryAccessibleInterface(&lista)->text(QAccessible::Name),
           QStringLiteral("Serviço: Lista (2)"));
  QTest::keyClick(&lista, Qt::Key_Up);
  QTRY_VERIFY(host().screen().rbtTodosServico.Checked());
  QCOMPARE(active_control(host()), std::string("rbtTodosServico"));
  QCOMPARE(lista.text(), QStringLiteral("Lista"));
  QCOMPARE(QAccessible::queryAccessibleInterface(&lista)->text(QAccessible::Name), QStringLiteral("Serviço: Lista"));
}

void DailyUseTest::counts_read_with_the_thousands_separator() {
  // With no delay the progress dialog exists from the first call, so its text can be read at once;
  // the delay is set to 500 milliseconds at the end.
  host().reports.set_progress_delay(std::chrono::milliseconds(0));
  QVERIFY(host().reports.progress(642048));
  QVERIFY(host().reports.progress_dialog() != nullptr);
  // The count 642048 is shown as 642.048, with the point that Portuguese uses between thousands.
  QCOMPARE(host().reports.progress_dialog()->labelText(), QStringLiteral("Lendo… 642.048 linhas lidas"));
  QVERIFY(host().reports.page_progress(1200, 60000));
  // Both numbers in the page message are grouped, the current page as well as the total: 1200
  // reads 1.200 and 60000 reads 60.000.
  QCOMPARE(host().reports.progress_dialog()->labelText(), QStringLiteral("Paginando página 1.200… (de 60.000)"));
  host().reports.finish_progress();
  host().reports.set_progress_delay(std::chrono::milliseconds(500));
}

void DailyUseTest::help_about_title_and_windows_menu() {
  QCOMPARE(host().window.windowTitle(), QStringLiteral("VMQ35000 — Mapa de Enteral/Parenteral"));
  // The shell finds the installed launcher (its icon and name) by this.
  const auto launcher = std::filesystem::path(VMQ_REPORTS_DIR).parent_path().parent_path() / "packaging" /
                        (QGuiApplication::desktopFileName().toStdString() + ".desktop");
  // The file looked for is the application's desktop file name plus ".desktop", in the packaging
  // directory two levels above the report definitions. A name changed on one side only fails here.
  QVERIFY2(std::filesystem::is_regular_file(launcher), launcher.c_str());
  // F1: the nutrition staff's guide, at the screen's section, its pictures found.
  desktop_test::press_keys(host(), QKeySequence(Qt::Key_F1));
  QWidget* guide = nullptr;
  // The assignment is part of the condition, so the search is repeated until the guide's window
  // exists.
  QTRY_VERIFY((guide = host().window.findChild<QWidget*>(QStringLiteral("userGuide"))) != nullptr);
  QTRY_VERIFY(guide->isVisible());
  auto* text = guide->findChild<QTextBrowser*>();
  QVERIFY(text->toPlainText().contains(QStringLiteral("Guia do usuário — Mapa de Enteral/Parenteral")));
  // The text cursor stands in the paragraph the guide was opened at, so this tells the section and
  // not only the document.
  QCOMPARE(text->textCursor().block().text(), QStringLiteral("A tela"));
  // loadResource gives an invalid value when the picture is not found, so a relative name that
  // resolves to nothing is caught.
  QVERIFY(text->loadResource(QTextDocument::ImageResource, QUrl(QStringLiteral("screenshot-main.png"))).isValid());
  guide->close();

  QString about;
  on_next_modal([&](QWidget& modal) {
    auto* box = dynamic_cast<QMessageBox*>(&modal);
    if (box == nullptr) return false;
    // Both parts of the message box are joined, so the checks do not depend on which of them holds
    // the version or the licence.
    about = box->text() + QLatin1Char('\n') + box->informativeText();
    box->accept();
    return true;
  });
  host().window.findChild<QAction*>(QStringLiteral("actionSobre"))->trigger();
  QTRY_VERIFY(!about.isEmpty());
  // The version is escaped before the search because the box's text is HTML, where characters such
  // as "<" are written as entities.
  QVERIFY2(about.contains(QString::fromStdString(app::version_text()).toHtmlEscaped()), qPrintable(about));
  QVERIFY(about.contains(QStringLiteral("Licença")));

  // "Janela" lists the open windows, the active one checked.
  QMenu& windows = host().window.windows_menu();
  // The signal is sent by name to have the menu's entries ready as if it were being opened,
  // without showing a popup that would wait for the user.
  QMetaObject::invokeMethod(&windows, "aboutToShow");
  QAction* entry = windows.findChild<QAction*>(QStringLiteral("actionJanela1"));
  QVERIFY(entry != nullptr);
  QVERIFY(entry->text().contains(QStringLiteral("Mapa de Enteral/Parenteral")));
  QVERIFY(entry->isChecked());
}

void DailyUseTest::last_report_choice_is_kept() {
  auto& reports = host().peer_as<QComboBox>("cbbReportNames");
  // The case picks the second entry, so there must be one; the first would be selected anyway and
  // prove nothing.
  QVERIFY(reports.count() > 1);
  const QString variant = reports.itemText(1);
  desktop_test::press_keys(host(), QKeySequence(Qt::SHIFT | Qt::Key_Backtab));
  QTRY_COMPARE(active_control(host()), std::string("cbbReportNames"));
  QTest::keyClick(&reports, Qt::Key_Down);
  QTRY_COMPARE(QString::fromStdString(host().screen().cbbReportNames.Text()), variant);
  host().close_screen();
  // The closing is waited for, so the choice read later comes from the screen opened anew and not
  // from the one still standing.
  QTRY_VERIFY(!host().screen_open());
  host().open_screen();
  QTRY_VERIFY(host().screen_open());
  QTRY_COMPARE(QString::fromStdString(host().screen().cbbReportNames.Text()), variant);
  // The combo box is looked up again: `reports` was taken from the screen that has been closed.
  QCOMPARE(host().peer_as<QComboBox>("cbbReportNames").currentText(), variant);
}

void DailyUseTest::branch_list_reads_by_code() {
  vcl::SearchRequest request;
  request.title = "Filial";
  request.columns = {{"Código", 4}, {"Nome", 20}};
  // The rows are given out of order on purpose, so that the order shown can only come from the
  // dialog.
  request.rows.push_back({"0003", "Norte"});
  request.rows.push_back({"0001", "Central"});
  request.rows.push_back({"A001", "Anexo"});
  request.rows.push_back({"0002", "Sul"});
  desktop::SearchListDialog dialog(request, desktop::SearchListDialog::Mode::PickOne, nullptr);
  const QAbstractItemModel& shown = *dialog.table().model();
  QStringList codes;
  for (int r = 0; r < shown.rowCount(); ++r) codes << shown.index(r, 0).data().toString();
  // Codes sort as text, digits before letters, so "A001" comes after "0003".
  QCOMPARE(codes, (QStringList{"0001", "0002", "0003", "A001"}));
  // picked_row answers with the row's place in the request, not in the sorted table: "0001" is
  // shown first but is row 1 of the request.
  QCOMPARE(dialog.picked_row(), std::optional<int>(1));
  // The first Down only moves from the filter into the table, onto its first row; the second one
  // reaches "0002".
  QTest::keyClick(&dialog.filter_box(), Qt::Key_Down);
  QTest::keyClick(&dialog.table(), Qt::Key_Down);
  QCOMPARE(dialog.picked_row(), std::optional<int>(3));  // "0002", the request's fourth row
}

void DailyUseTest::definition_gone_while_open_is_named_and_the_list_read_again() {
  give_period();
  auto& reports = host().peer_as<QComboBox>("cbbReportNames");
  const int before = reports.count();
  const QString variant = reports.itemText(1);
  vcl::Application().Dispatch([&] { host().screen().cbbReportNames.ItemIndex(1); });
  QCOMPARE(QString::fromStdString(host().screen().cbbReportNames.Text()), variant);
  // The path is kept before the file goes, since both the removal and the expected message need
  // it.
  const auto definition = host().screen().SelectedDefinitionPath();
  // remove answers false when there was nothing to delete, so this also proves that the definition
  // existed.
  QVERIFY(std::filesystem::remove(definition));
  auto shown = answer_message();
  QTest::mouseClick(&host().peer("sbtPrint"), Qt::LeftButton);
  QTRY_VERIFY(!shown->isEmpty());
  // The code in the message is the file's name without its extension, and the directory is the one
  // it was removed from.
  QCOMPARE(*shown, QStringLiteral("O arquivo contendo a definição do relatório de código '%1' não foi encontrado no "
                                  "diretório '%2'.")
                       .arg(QString::fromStdString(definition.stem().string()),
                            QString::fromStdString(definition.parent_path().string())));
  // The list was read again: the file that is gone is no longer offered.
  QTRY_COMPARE(reports.count(), before - 1);
  // findText gives -1 for an entry that is not there. The count alone would not tell which one was
  // dropped.
  QVERIFY(reports.findText(variant) < 0);
}

// The user's own copy of the standard definition stands in for the
// bundled one; removed while the screen is open, the bundled one runs.
void DailyUseTest::own_copy_gone_while_open_gives_way_to_the_bundled_one() {
  const QTemporaryDir own;
  const std::filesystem::path own_dir = own.path().toStdString();
  std::filesystem::copy_file(reports_dir() / "VMQ350.json", own_dir / "VMQ350.json");
  // The settings are shared by the whole process, so they are kept here and put back at the end,
  // when the temporary directory is about to disappear.
  const host::report::ReportSettings before = host::report::CurrentReportSettings();
  host::report::ReportSettings settings = before;
  settings.user_reports_dir = own_dir;
  host::report::SetReportSettings(settings);
  // The screen is closed and opened again so that it comes up under the new settings, as the check
  // of the selected path confirms.
  host().close_screen();
  host().open_screen();
  QTRY_VERIFY(host().screen_open());
  QCOMPARE(host().screen().SelectedDefinitionPath(), own_dir / "VMQ350.json");
  give_period();
  // The copy is removed only after the screen has chosen it, so the missing file is first met when
  // the report is run.
  std::filesystem::remove(own_dir / "VMQ350.json");

  const QTemporaryDir out;
  const QString chosen = out.filePath(QStringLiteral("mapa.csv"));
  on_next_modal([&](QWidget& modal) {
    auto* dialog = dynamic_cast<QFileDialog*>(&modal);
    if (dialog == nullptr) return false;
    dialog->selectNameFilter(dialog->nameFilters().at(2));  // CSV
    desktop_test::choose_file(*dialog, chosen);
    static_cast<QDialog*>(dialog)->accept();
    return true;
  });
  QTest::mouseClick(&host().peer("sbtSalvarComo"), Qt::LeftButton);
  // The file can only appear if the report ran, although the definition chosen on opening was
  // gone.
  QTRY_VERIFY(std::filesystem::exists(chosen.toStdString()));
  // The selection itself has moved to the bundled file, so later runs start from a path that
  // exists.
  QCOMPARE(host().screen().SelectedDefinitionPath(), reports_dir() / "VMQ350.json");
  host::report::SetReportSettings(before);
}

QTEST_MAIN(DailyUseTest)
#include "daily_use_test.moc"
