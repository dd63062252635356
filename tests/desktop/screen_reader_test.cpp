// What a screen reader receives, on a real accessibility bus
// (with_accessibility_bus.sh): the screen's tree as an AT-SPI client reads
// it (atspi_reader.py: names, roles, checked states), and the change of a
// checked state when Space checks a row of a search list, both as the
// program sends it and as the client receives it.
#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QTableView>
#include <QtTest>

#include <functional>

#include "apps/desktop/search_list_dialog.h"
#include "desktop_fixture.h"
#include "screen_test_case.h"

using desktop_test::on_next_modal;

namespace {

// The reader, started on this very process; the event loop runs while it
// reads, since the bus's questions are answered there.
class Reader {
 public:
  explicit Reader(const QString& what) {
    // Debian's own interpreter, for which its AT-SPI bindings are installed.
    process_.setProgram(QStringLiteral("/usr/bin/python3"));
    process_.setArguments(
        {QStringLiteral(VMQ_ATSPI_READER), what, QString::number(QCoreApplication::applicationPid())});
    process_.start();
  }
  ~Reader() {
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished();
    }
  }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Lines read so far, once `until` holds for them (a guard of 60 s).
  bool wait_for(const std::function<bool(const QStringList&)>& until) {
    return QTest::qWaitFor(
               [&] {
                 while (process_.canReadLine()) lines_ << QString::fromUtf8(process_.readLine()).trimmed();
                 return until(lines_) || process_.state() == QProcess::NotRunning;
               },
               60000) &&
           until(lines_);
  }
  bool finish() {
    process_.write("\n");
    const bool ended = QTest::qWaitFor([&] { return process_.state() == QProcess::NotRunning; }, 60000);
    lines_ << QString::fromUtf8(process_.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return ended && process_.exitCode() == 0;
  }
  const QStringList& lines() const { return lines_; }
  QString errors() { return QString::fromUtf8(process_.readAllStandardError()); }

 private:
  QProcess process_;
  QStringList lines_;
};

}  // namespace

class ScreenReaderTest : public desktop_test::ScreenTestCase {
  Q_OBJECT

 private slots:
  void the_bus_hears_the_program();
  void reader_reads_the_screens_names_roles_and_checks();
  void checking_a_row_tells_the_screen_reader_the_state_changed();

 private:
  // Opens the service list by F2 on "Lista", runs `inside` in it with a
  // reader listening, closes it.
  void in_service_list(const std::function<void(desktop::SearchListDialog&, Reader&)>& inside);
};

void ScreenReaderTest::the_bus_hears_the_program() {
  // Without it nothing below reaches a reader.
  QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 30000);
}

void ScreenReaderTest::reader_reads_the_screens_names_roles_and_checks() {
  // As AT-SPI gives them: role, name, the states a reader speaks.
  const QStringList expected{
      QStringLiteral("text\tFilial\tfocused"),  // the first field, focused on open
      QStringLiteral("text\tPeríodo de\t"),
      QStringLiteral("text\tHorário de Administração até\t"),
      QStringLiteral("radio button\tServiço: Todos\tchecked"),
      QStringLiteral("radio button\tDieta: Lista\t"),
      QStringLiteral("push button\tPesquisar Serviço\t"),
      QStringLiteral("push button\tCalendário: Período até\t"),
      QStringLiteral("label\tRelatório\t"),
      QStringLiteral("push button\tSalvar como\t"),
      QStringLiteral("status bar\tPronto\t"),
  };
  Reader reader(QStringLiteral("tree"));
  QVERIFY2(reader.finish(), qPrintable(reader.errors()));
  QStringList missing;
  for (const QString& line : expected)
    if (!reader.lines().contains(line)) missing << line;
  QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("missing:\n") + missing.join('\n') +
                                         QStringLiteral("\nread:\n") + reader.lines().join('\n')));
}

// Opened by F2 on "Lista"; the reader listens from before the list opens.
void ScreenReaderTest::in_service_list(const std::function<void(desktop::SearchListDialog&, Reader&)>& inside) {
  Reader reader(QStringLiteral("checks"));
  QVERIFY(reader.wait_for([](const QStringList& lines) { return lines.contains(QStringLiteral("ready")); }));
  bool ran = false;
  on_next_modal([&](QWidget& modal) {
    auto* list = dynamic_cast<desktop::SearchListDialog*>(&modal);
    if (list == nullptr) return false;
    QTest::keyClick(&list->filter_box(), Qt::Key_Down);  // into the list, on the first row's code
    inside(*list, reader);
    ran = true;
    list->reject();
    return true;
  });
  QWidget& lista = host().peer("rbtListaServico");
  QTest::mouseClick(&lista, Qt::LeftButton, {}, QPoint(4, lista.height() / 2));
  QTRY_VERIFY(host().screen().rbtListaServico.Checked());
  // With a reader listening, Qt hands each key to the accessibility bus
  // first and acts on it once the bus lets it through.
  QTest::keyClick(&lista, Qt::Key_F2);
  QTRY_VERIFY_WITH_TIMEOUT(ran, 30000);
  QTRY_VERIFY(QApplication::activeModalWidget() == nullptr);
  reader.finish();
}

// Entering the list puts the reader on the current row's code, not on the
// table as a whole; there each Space is heard from that cell, and said as
// a notification: checked, then not.
void ScreenReaderTest::checking_a_row_tells_the_screen_reader_the_state_changed() {
  QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 30000);
  bool on_the_cell = false;
  bool heard_both = false;
  QStringList heard;
  in_service_list([&](desktop::SearchListDialog& list, Reader& reader) {
    // A real X server activates the list's window by itself, in its time.
    if (!QTest::qWaitFor([&list] { return list.table().hasFocus(); }, 30000)) return;
    // Asked anew each time: a change of the model drops the cells Qt made.
    const auto focused = [&list] {
      const QModelIndex current = list.table().currentIndex();
      return QAccessible::queryAccessibleInterface(&list.table())
          ->tableInterface()
          ->cellAt(current.row(), current.column());
    };
    const QString name = focused()->text(QAccessible::Name);
    const QString locus = QStringLiteral("focused\ttable cell\t%1").arg(name);
    on_the_cell = reader.wait_for([&](const QStringList& lines) {
      // The last object the focus went to is the cell.
      const QStringList moves = lines.filter(QRegularExpression(QStringLiteral("^focused\t")));
      return !moves.isEmpty() && moves.back() == locus;
    });
    const auto heard_change = [&](bool now_checked) {
      QTest::keyClick(&list.table(), Qt::Key_Space);
      const QString change = QStringLiteral("changed\ttable cell\t%1\t%2").arg(name).arg(now_checked ? 1 : 0);
      // Said in words too, where a reader does not speak a cell's state.
      const QString said =
          QStringLiteral("notification\t") + (now_checked ? QStringLiteral("marcado") : QStringLiteral("não marcado"));
      return QTest::qWaitFor([&] { return focused()->state().checked == now_checked; }, 30000) &&
             reader.wait_for([&](const QStringList& lines) { return lines.contains(change) && lines.contains(said); });
    };
    const bool on = heard_change(true);
    const bool off = heard_change(false);
    heard = reader.lines();
    heard_both = on && off;
  });
  QVERIFY2(on_the_cell, qPrintable(heard.join('\n')));
  QVERIFY2(heard_both, qPrintable(heard.join('\n')));
}

QTEST_MAIN(ScreenReaderTest)
#include "screen_reader_test.moc"
