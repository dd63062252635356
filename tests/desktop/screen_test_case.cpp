#include "screen_test_case.h"

#include <QtTest>

namespace desktop_test {

void ScreenTestCase::initTestCase() {
  reports_ = std::make_unique<ReportsCopy>();
  host_ = std::make_unique<DesktopHost>(reports_->dir());
  QVERIFY(QTest::qWaitForWindowExposed(&host_->window));
}

void ScreenTestCase::init() {
  host_->window.activateWindow();
  QVERIFY(QTest::qWaitForWindowActive(&host_->window));
  // Each test starts from the standard report, whatever the last one chose.
  forget_report_choice();
  host_->open_screen();
  QVERIFY(host_->screen_open());
  QVERIFY(QTest::qWaitForWindowExposed(&host_->screen_window()));
  // The first activation filled the branch and focused it.
  QTRY_COMPARE(active_control(*host_), std::string("medFilial"));
}

void ScreenTestCase::cleanup() {
  forget_modal_answers();
  host_->close_screen();
  QTRY_VERIFY(!host_->screen_open());
}

void ScreenTestCase::cleanupTestCase() {
  host_.reset();
  reports_.reset();
}

}  // namespace desktop_test
