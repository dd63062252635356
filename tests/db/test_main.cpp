#include <gtest/gtest.h>

#include <QCoreApplication>

#include <clocale>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
  setenv("TZ", "UTC", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  std::setlocale(LC_ALL, "C.UTF-8");
  testing::InitGoogleTest(&argc, argv);
  // Qt SQL loads its drivers through the application object, which the host
  // creates; the server tests need one only when a server is configured, and
  // without one the refusal itself is tested.
  // The server suite also runs ODBC, which needs it whatever is set.
  std::unique_ptr<QCoreApplication> app;
  if (VMQ_TESTS_ALWAYS_NEED_APPLICATION || std::getenv("VMQ_TEST_PG_DSN") != nullptr ||
      std::getenv("VMQ_TEST_FB_DSN") != nullptr) {
    app = std::make_unique<QCoreApplication>(argc, argv);
  }
  return RUN_ALL_TESTS();
}
