// The windows on a small or scaled screen (the offscreen platform's screen
// set by the test's configuration: 1024 × 600, or 1366 × 768 at a scale of
// 1.5): the main window, the preview and the designer open within the
// screen's available area, their status bar and buttons in reach, and the
// main window opens again where the user left it.
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QtTest>

#include "apps/desktop/main_window.h"
#include "apps/desktop/report_designer_window.h"
#include "apps/desktop/report_preview_window.h"
#include "apps/desktop/user_settings.h"
#include "apps/desktop/window_placement.h"
#include "desktop_fixture.h"

using desktop_test::on_next_modal;

namespace {

// Read afresh on each call; the available area leaves out space reserved by the desktop, such as a
// task bar.
QRect available() { return QApplication::primaryScreen()->availableGeometry(); }

// Uses the frame, so the title bar and borders must fit as well as the content. Touching the
// screen's edge still counts as inside.
bool within_screen(const QWidget& window) { return available().contains(window.frameGeometry()); }

// Text for failure messages, such as "name at 0,0 1024x600 on 1024x600": frame position, frame
// size, then available size.
QString describe(const QWidget& window) {
  const QRect frame = window.frameGeometry();
  const QRect screen = available();
  return QStringLiteral("%1 at %2,%3 %4x%5 on %6x%7")
      .arg(window.objectName())
      .arg(frame.x())
      .arg(frame.y())
      .arg(frame.width())
      .arg(frame.height())
      .arg(screen.width())
      .arg(screen.height());
}

// Every push button of `window` lies inside the screen.
bool buttons_in_reach(const QWidget& window) {
  // Searches nested children too. Hidden buttons are skipped, since the user can not see them
  // anyway, and a window without visible buttons passes.
  for (const QPushButton* button : window.findChildren<QPushButton*>()) {
    if (!button->isVisible()) continue;
    const QRect on_screen(button->mapToGlobal(QPoint(0, 0)), button->size());
    if (!available().contains(on_screen)) return false;
  }
  return true;
}

}  // namespace

class SmallScreenTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void main_window_fits_with_its_status_bar();
  void main_window_comes_back_where_it_was_left();
  void next_start_opens_where_it_was_left_data();
  void next_start_opens_where_it_was_left();
  void preview_and_designer_fit_with_their_buttons_in_reach();
  void fitting_caps_the_size_and_moves_inside();
  void cleanupTestCase();

 private:
  std::unique_ptr<desktop_test::ReportsCopy> reports_;
  std::unique_ptr<desktop_test::DesktopHost> host_;
};

void SmallScreenTest::initTestCase() {
  reports_ = std::make_unique<desktop_test::ReportsCopy>();
  host_ = std::make_unique<desktop_test::DesktopHost>(reports_->dir());
  // No larger than a ward PC's screen, as the test's screen is set.
  QVERIFY2(available().width() <= 1366 && available().height() <= 768,
           qPrintable(QStringLiteral("screen %1x%2").arg(available().width()).arg(available().height())));
}

void SmallScreenTest::main_window_fits_with_its_status_bar() {
  auto& window = host_->window;
  window.hide();
  window.show_fitted();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // A window manager frames the window a moment after it shows.
  QTRY_VERIFY2(within_screen(window), qPrintable(describe(window)));
  const auto bar = [&window] {
    return QRect(window.statusBar()->mapToGlobal(QPoint(0, 0)), window.statusBar()->size());
  };
  QTRY_VERIFY(available().contains(bar()));
}

void SmallScreenTest::main_window_comes_back_where_it_was_left() {
  auto& window = host_->window;
  window.show_fitted();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // Moved and made smaller by the user, closed, opened again.
  const QRect chosen(available().topLeft() + QPoint(10, 10), QSize(600, 400));
  window.resize(chosen.size());
  window.move(chosen.topLeft());
  QTRY_COMPARE(window.size(), chosen.size());
  const QRect left = window.frameGeometry();
  window.close();
  window.show_fitted();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  QTRY_COMPARE(window.frameGeometry(), left);
}

// The next start is a window that has never been framed: it opens where
// the last one was closed, frame and all, and inside the screen when the
// place kept no longer fits in it (a smaller screen, a lower resolution).
void SmallScreenTest::next_start_opens_where_it_was_left_data() {
  QTest::addColumn<bool>("beyond_the_edge");
  QTest::newRow("where it was closed") << false;
  QTest::newRow("kept beyond the screen's edge") << true;
}

void SmallScreenTest::next_start_opens_where_it_was_left() {
  QFETCH(bool, beyond_the_edge);
  auto& window = host_->window;
  window.show_fitted();
  QVERIFY(QTest::qWaitForWindowExposed(&window));
  // Off the window manager's own first places, and smaller than the screen.
  const QSize size = QSize(560, 380).boundedTo(available().size() - QSize(80, 80));
  const QPoint corner = available().topLeft() + QPoint(37, 23);
  window.resize(size);
  window.move(corner);
  QTRY_COMPARE(window.size(), size);
  // Under a window manager the frame comes a moment after the window: the
  // place to come back to is the framed one.
  if (QGuiApplication::platformName() == QLatin1String("xcb"))
    QTRY_VERIFY(window.frameGeometry().size() != window.size());
  QTRY_COMPARE(window.frameGeometry().topLeft(), corner);
  const QRect left = window.frameGeometry();
  window.close();
  if (beyond_the_edge) {
    QSettings settings = desktop::user_settings();
    settings.setValue(QStringLiteral("janelas/principal/geometry"),
                      QRect(available().bottomRight() - QPoint(100, 60), size));
  }

  desktop::MainWindow next({});
  next.show_fitted();
  QVERIFY(QTest::qWaitForWindowExposed(&next));
  QTRY_VERIFY2(within_screen(next), qPrintable(describe(next)));
  QTRY_COMPARE(next.size(), size);
  if (beyond_the_edge) {
    // Moved in no further than it takes (a window manager's frame may be
    // thinner than the one room was kept for).
    const QRect frame = next.frameGeometry();
    QVERIFY2(frame.right() > available().center().x() && frame.bottom() > available().center().y(),
             qPrintable(describe(next)));
  } else {
    QTRY_COMPARE(next.frameGeometry(), left);
  }
  next.close();
}

void SmallScreenTest::preview_and_designer_fit_with_their_buttons_in_reach() {
  host_->open_screen();
  QVERIFY(host_->screen_open());
  vcl::Application().Dispatch([&] {
    host_->screen().depIni.Text("01/12/2026");
    host_->screen().depFin.Text("31/12/2026");
  });
  QString preview_seen, designer_seen;
  bool preview_fits = false, designer_fits = false;
  on_next_modal(
      [&](QWidget& modal) {
        auto* preview = dynamic_cast<desktop::ReportPreviewWindow*>(&modal);
        if (preview == nullptr || !preview->isVisible()) return false;
        preview_fits = QTest::qWaitFor([preview] { return within_screen(*preview); });
        preview_seen = describe(*preview);
        preview->reject();
        return true;
      },
      30000);
  QTest::mouseClick(&host_->peer("sbtPreview"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!preview_seen.isEmpty(), 30000);
  QVERIFY2(preview_fits, qPrintable(preview_seen));

  on_next_modal(
      [&](QWidget& modal) {
        auto* designer = dynamic_cast<desktop::ReportDesignerWindow*>(&modal);
        if (designer == nullptr || !designer->isVisible()) return false;
        designer_fits = QTest::qWaitFor([designer] { return within_screen(*designer) && buttons_in_reach(*designer); });
        designer_seen = describe(*designer);
        designer->reject();
        return true;
      },
      30000);
  QTest::mouseClick(&host_->peer("sbtReportEdit"), Qt::LeftButton);
  QTRY_VERIFY_WITH_TIMEOUT(!designer_seen.isEmpty(), 30000);
  QVERIFY2(designer_fits, qPrintable(designer_seen));
  host_->close_screen();
}

// Checks the placement arithmetic alone, on a fixed screen. A height of 720 is cut to 600. A
// window at (900, 500) would end at 1200 × 700, so it moves to 1024 − 300 = 724 and 600 − 200 =
// 400 with its size kept. Negative positions move to 0.
void SmallScreenTest::fitting_caps_the_size_and_moves_inside() {
  const QRect screen(0, 0, 1024, 600);
  QCOMPARE(desktop::fit_within(QRect(0, 0, 1024, 720), screen), QRect(0, 0, 1024, 600));
  QCOMPARE(desktop::fit_within(QRect(900, 500, 300, 200), screen), QRect(724, 400, 300, 200));
  QCOMPARE(desktop::fit_within(QRect(-50, -20, 300, 200), screen), QRect(0, 0, 300, 200));
}

void SmallScreenTest::cleanupTestCase() {
  // The host goes first, since it was opened on the directory that reports_ owns.
  host_.reset();
  reports_.reset();
}

QTEST_MAIN(SmallScreenTest)
#include "small_screen_test.moc"
