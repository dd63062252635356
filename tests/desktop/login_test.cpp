// The login the desktop asks for when the server wants a password it was
// not given: against the PostgreSQL test server (scram over TCP), a wrong
// password is asked again with the server's reason, the right one
// connects, the user name is remembered and the password is not.
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>
#include <memory>
#include <vector>

#include "apps/desktop/login_dialog.h"
#include "host/db/data_module.h"
#include "modal_answers.h"
#include "server_fixture.h"

using desktop_test::on_next_modal;

namespace {

struct Asked {
  QString user;
  QString reason;
};

// Answers the next login dialog with `user` and `password`, recording
// what it showed; a null password gives up.
void answer_login(const QString& user, const QString* password, std::vector<Asked>& asked) {
  on_next_modal(
      [user, password, &asked](QWidget& modal) {
        if (modal.objectName() != QStringLiteral("loginDialog")) return false;
        auto* reason = modal.findChild<QLabel*>(QStringLiteral("loginReason"));
        auto* name = modal.findChild<QLineEdit*>(QStringLiteral("loginUser"));
        asked.push_back({name->text(), reason != nullptr ? reason->text() : QString()});
        if (password == nullptr) {
          static_cast<QDialog&>(modal).reject();
          return true;
        }
        name->setText(user);
        modal.findChild<QLineEdit*>(QStringLiteral("loginPassword"))->setText(*password);
        static_cast<QDialog&>(modal).accept();
        return true;
      },
      30000);
}

// Every text the user's settings hold.
QString settings_text(const QString& dir) {
  QString all;
  QDirIterator files(dir, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    QFile file(files.next());
    if (file.open(QIODevice::ReadOnly)) all += QString::fromUtf8(file.readAll());
  }
  return all;
}

}  // namespace

class LoginTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void a_wrong_password_is_asked_again_with_the_reason();
  void giving_up_connects_nothing();
  void cleanup();

 private:
  std::unique_ptr<QTemporaryDir> user_dir_;
  host::db::ConnectionSettings server_;
  std::string password_;
};

void LoginTest::initTestCase() {
  const auto server = host::db::testing::server_settings("postgresql");
  if (!server)
    QSKIP(qPrintable(QString::fromStdString(host::db::testing::server_variable("postgresql")) +
                     QStringLiteral(" is not set")));
  server_ = *server;
  password_ = server_.password;
  server_.password.clear();
  // No password from anywhere else: no file of passwords, no variable.
  user_dir_ = std::make_unique<QTemporaryDir>();
  ::unsetenv("PGPASSWORD");
  ::setenv("PGPASSFILE", user_dir_->filePath(QStringLiteral("no-pgpass")).toLocal8Bit().constData(), 1);
  ::setenv("PGSERVICEFILE", user_dir_->filePath(QStringLiteral("no-service")).toLocal8Bit().constData(), 1);
  QStandardPaths::setTestModeEnabled(true);
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, user_dir_->path());
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, user_dir_->path());
}

void LoginTest::cleanup() {
  desktop_test::forget_modal_answers();
  host::db::dtmDBGeral().Disconnect();
}

void LoginTest::a_wrong_password_is_asked_again_with_the_reason() {
  host::db::ConnectionSettings database = server_;
  const QString user = QString::fromStdString(server_.user);
  const QString wrong = QStringLiteral("nao-e-esta");
  const QString right = QString::fromStdString(password_);
  std::vector<Asked> asked;
  answer_login(user, &wrong, asked);
  int attempts = 0;
  const auto connect = [&](const host::db::ConnectionSettings& db) {
    if (++attempts == 2) answer_login(user, &right, asked);
    host::db::dtmDBGeral().Connect(db);
  };
  QVERIFY(desktop::connect_with_login(database, connect));
  QVERIFY(host::db::dtmDBGeral().Connected());
  QCOMPARE(attempts, 3);
  QCOMPARE(asked.size(), std::size_t{2});
  // First asked for, then refused with the server's own words.
  QCOMPARE(asked[0].user, user);
  QVERIFY2(asked[0].reason.isEmpty(), qPrintable(asked[0].reason));
  QVERIFY2(asked[1].reason.startsWith(QStringLiteral("O servidor recusou o usuário ou a senha")),
           qPrintable(asked[1].reason));
  QVERIFY2(asked[1].reason.contains(QStringLiteral("password authentication failed")), qPrintable(asked[1].reason));
  QCOMPARE(database.password, password_);
  // The name is kept for next time; the password nowhere.
  const QString kept = settings_text(user_dir_->path());
  QVERIFY2(kept.contains(user), qPrintable(kept));
  QVERIFY(!kept.contains(right));
  QVERIFY(!kept.contains(wrong));
  // Next time the name is filled in from what was typed.
  host::db::ConnectionSettings again = server_;
  again.user.clear();
  std::vector<Asked> next;
  answer_login(user, &right, next);
  QVERIFY(desktop::connect_with_login(
      again, [](const host::db::ConnectionSettings& db) { host::db::dtmDBGeral().Connect(db); }));
  QCOMPARE(next.size(), std::size_t{1});
  QCOMPARE(next[0].user, user);
}

void LoginTest::giving_up_connects_nothing() {
  host::db::ConnectionSettings database = server_;
  std::vector<Asked> asked;
  answer_login({}, nullptr, asked);
  QVERIFY(!desktop::connect_with_login(
      database, [](const host::db::ConnectionSettings& db) { host::db::dtmDBGeral().Connect(db); }));
  QCOMPARE(asked.size(), std::size_t{1});
  QVERIFY(!host::db::dtmDBGeral().Connected());
  // Any other failure is no question of a login: it comes as it is.
  host::db::ConnectionSettings elsewhere = server_;
  elsewhere.port = 1;  // nothing listens there
  std::vector<Asked> none;
  QVERIFY_THROWS_EXCEPTION(std::exception,
                           desktop::connect_with_login(elsewhere, [](const host::db::ConnectionSettings& db) {
                             host::db::dtmDBGeral().Connect(db);
                           }));
  QVERIFY(none.empty());
}

QTEST_MAIN(LoginTest)
#include "login_test.moc"
