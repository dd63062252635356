#pragma once
// A QtTest case over the desktop host with the screen open: one host for
// the whole case, a fresh screen for every test function, closed after it.
#include <QObject>

#include <memory>

#include "desktop_fixture.h"

namespace desktop_test {

class ScreenTestCase : public QObject {
  Q_OBJECT

 protected:
  DesktopHost& host() const { return *host_; }
  const std::filesystem::path& reports_dir() const { return reports_->dir(); }

 private slots:
  void initTestCase();
  void init();
  void cleanup();
  void cleanupTestCase();

 private:
  std::unique_ptr<ReportsCopy> reports_;
  std::unique_ptr<DesktopHost> host_;
};

}  // namespace desktop_test
