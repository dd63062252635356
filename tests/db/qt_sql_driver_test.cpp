/*
 * Checks open_connection through its Qt SQL side, first for its error messages and then against
 * live servers. The message tests need no server: one needs a process without a QCoreApplication
 * and starts this program again to get it, the other needs the application object and hides Qt's
 * plugin folders. The PostgreSQL and Firebird tests take their settings from
 * testing::server_settings and skip themselves when it returns none. Values are compared mostly as
 * text, since that is the form in which a statement hands out its columns.
 */
#include "host/db/qt_sql_driver.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <QCoreApplication>

#include <functional>
#include <string>
#include <utility>

#include "host/db/query.h"
#include "server_fixture.h"

namespace host::db {
namespace {

// Runs the action and returns the text of the DatabaseError it throws. An action that throws
// nothing yields a fixed placeholder, so a comparison with an expected text fails readably; an
// exception of another type passes through to the test.
std::string message_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const DatabaseError& error) {
    return error.what();
  }
  return "(no DatabaseError)";
}

// This test program again, in a process of its own with no server named
// (so it makes no application object), running `filter` alone: its exit
// status and what it printed.
std::pair<int, std::string> run_alone(const std::string& filter) {
  int out[2];
  if (::pipe(out) != 0) return {-1, "pipe failed"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], 1);
    ::dup2(out[1], 2);
    ::close(out[0]);
    ::close(out[1]);
    ::unsetenv("VMQ_TEST_PG_DSN");
    ::unsetenv("VMQ_TEST_FB_DSN");
    // The variables are removed before the exec, because the new image inherits the environment as
    // it stands then. /proc/self/exe is this same binary on Linux, and the exit code 127 is
    // reached only if the exec itself fails.
    const std::string argument = "--gtest_filter=" + filter;
    ::execl("/proc/self/exe", "tests_db", argument.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  char buffer[4096];
  // The read returns 0 only once no process holds the write end, so the parent has to close its
  // own copy before this loop or it would wait forever. Reading to the end before waitpid also
  // keeps a child with much output from blocking on a full pipe.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal gets 128 plus the signal number, as in a shell: SIGABRT, 6, becomes
  // 134. That keeps a crash apart from exit status 0.
  return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), text};
}

TEST(QtSqlDriver, RefusesToConnectBeforeTheApplicationObjectExists) {
  if (QCoreApplication::instance() != nullptr) {
    // A server is named, so this process made one: the case runs where
    // none exists.
    const auto [status, output] = run_alone("QtSqlDriver.RefusesToConnectBeforeTheApplicationObjectExists");
    EXPECT_EQ(status, 0) << output;
    // A status of 0 is not enough, since a filter that matches no test, or a test that skips
    // itself, also ends with 0. The printed summary proves that exactly one test ran and passed.
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    EXPECT_EQ(output.find("SKIPPED"), std::string::npos) << output;
    return;
  }
  // The process without an application object arrives here, including the child started above, so
  // the rerun goes one level deep. The password is given only to see that the message leaves it
  // out.
  const std::string message =
      message_of([] { open_connection({.engine = "firebird", .database = "x", .password = "s3cret-pw"}); });
  EXPECT_NE(message.find("application object"), std::string::npos) << message;
  EXPECT_EQ(message.find("s3cret-pw"), std::string::npos) << message;
}

// Where Qt finds no plugin, the message names the package that holds it.
TEST(QtSqlDriver, AMissingDriverIsNamedWithItsPackage) {
  if (QCoreApplication::instance() == nullptr) GTEST_SKIP() << "no application object in this run";
  // The library paths belong to the whole process, so they are saved here and put back before any
  // check or skip can leave the test.
  const QStringList paths = QCoreApplication::libraryPaths();
  QCoreApplication::setLibraryPaths({QStringLiteral("/nonexistent")});
  const std::string firebird = message_of([] { open_connection({.engine = "firebird", .database = "x"}); });
  const std::string odbc = message_of([] { open_connection({.engine = "odbc", .database = "DSN=x"}); });
  QCoreApplication::setLibraryPaths(paths);
  // Qt can still offer a plugin that an earlier test loaded, whatever the paths say now; then
  // there is no missing driver to observe.
  if (firebird.find("is not installed") == std::string::npos)
    GTEST_SKIP() << "the plugin was loaded already: " << firebird;
  EXPECT_EQ(firebird,
            "firebird: the Qt SQL driver QIBASE is not installed; it comes with the package libqt6sql6-ibase");
  EXPECT_EQ(odbc, "odbc: the Qt SQL driver QODBC is not installed; it comes with the package libqt6sql6-odbc");
}

// Gives each test its own connection to the PostgreSQL server. A skip in SetUp also keeps the test
// body from running, so the bodies may use connection without checking it for null.
class PostgreSql : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto found = testing::server_settings("postgresql");
    if (!found) GTEST_SKIP() << "VMQ_TEST_PG_DSN is not set";
    settings = *found;
    connection = open_connection(settings);
  }
  ConnectionSettings settings;
  std::unique_ptr<Connection> connection;
};

TEST_F(PostgreSql, ReadsTypedValuesAsTextWithUpperCaseNames) {
  const auto statement = connection->prepare(
      "SELECT CAST(:P_A AS VARCHAR(10)) AS texto, CAST('ab' AS CHAR(5)) AS fixo, DATE '2024-02-29' AS dia, "
      "CAST(23.98333333 AS NUMERIC(12,8)) AS hora, CAST(:P_A AS VARCHAR(10)) || '!' AS again, "
      "CAST(:P_NULL AS VARCHAR(4)) IS NULL AS vazio, '10:30?' AS literal");
  // P_A stands twice in the text but is listed once, in order of first appearance and without its
  // colon. The colon and question mark inside '10:30?' are part of a literal and add nothing.
  EXPECT_EQ(statement->parameter_names(), (std::vector<std::string>{"P_A", "P_NULL"}));
  statement->bind_text("P_A", "x'y");
  statement->bind_null("P_NULL");
  ASSERT_TRUE(statement->step());
  const std::vector<std::string> names{"TEXTO", "FIXO", "DIA", "HORA", "AGAIN", "VAZIO", "LITERAL"};
  ASSERT_EQ(statement->column_count(), static_cast<int>(names.size()));
  // PostgreSQL folds unquoted names to lower case, so the upper case expected here has to come
  // from the host's side.
  for (int i = 0; i < statement->column_count(); ++i) EXPECT_EQ(statement->column_name(i), names[i]);
  EXPECT_EQ(statement->column_text(0), "x'y");
  // CHAR(5) pads 'ab' with blanks to five characters; the padding must be gone from the text.
  EXPECT_EQ(statement->column_text(1), "ab");
  EXPECT_EQ(statement->column_text(2), "2024-02-29");
  EXPECT_EQ(statement->column_text(3), "23.98333333");
  EXPECT_EQ(statement->column_text(4), "x'y!");
  EXPECT_EQ(statement->column_text(6), "10:30?");
  EXPECT_FALSE(statement->step());
}

TEST_F(PostgreSql, SessionIsReadOnly) {
  const auto statement = connection->prepare("SELECT current_setting('transaction_read_only') AS ro");
  ASSERT_TRUE(statement->step());
  EXPECT_EQ(statement->column_text(0), "on");
}

TEST_F(PostgreSql, QueryOpensThroughTheDataModule) {
  TdtmDBGeral module;
  module.Connect(settings);
  TADOIBQuery query("qryAuxFilial");
  query.ADOConnection = &module.adcGeral;
  query.DataBase = &module.dtbGeral;
  query.SQL.Add("SELECT CAST(:P_CDFILIAL AS VARCHAR(4)) AS cdfilial");
  // The marker appears in both lines and one assignment serves both. With '0001' the condition
  // holds and one row comes back; with the empty text '' <> '' is false and none does.
  query.SQL.Add("WHERE CAST(:P_CDFILIAL AS VARCHAR(4)) <> ''");
  query.AddStringField("qryAuxFilialCDFILIAL", "CDFILIAL", 4);
  query.BeforeOpen = [&](TDataSet&) { query.ParamByName("P_CDFILIAL").AsString("0001"); };
  query.Open();
  ASSERT_EQ(query.Query().RecordCount(), 1);
  EXPECT_EQ(query.Query().FieldByName("CDFILIAL").AsString(), "0001");
  query.BeforeOpen = [&](TDataSet&) { query.ParamByName("P_CDFILIAL").AsString(""); };
  query.Open();
  EXPECT_EQ(query.Query().RecordCount(), 0);
}

TEST_F(PostgreSql, WrongPasswordMessageNeverShowsIt) {
  ConnectionSettings wrong = settings;
  wrong.password = "definitely-wrong-" + settings.password;
  const std::string message = message_of([&] { open_connection(wrong); });
  EXPECT_EQ(message.find(wrong.password), std::string::npos) << message;
}

// Firebird hands NUMERIC(p,s) over as a scaled integer; Qt multiplies it by
// a power of ten, which 0.1 does not hold exactly.
TEST(Firebird, ReadsScaledNumericsAsTheDecimalsTheyHold) {
  const auto settings = testing::server_settings("firebird");
  if (!settings) GTEST_SKIP() << "VMQ_TEST_FB_DSN is not set";
  const auto connection = open_connection(*settings);
  const auto statement = connection->prepare(
      "SELECT CAST(83.3 AS NUMERIC(8,1)) AS vazao, CAST(23.98333333 AS NUMERIC(12,8)) AS hora, "
      "CAST(0.1 AS DOUBLE PRECISION) AS real_value FROM RDB$DATABASE");
  ASSERT_TRUE(statement->step());
  EXPECT_EQ(statement->column_text(0), "83.3");
  // The comparison is exact on purpose: 83.3 is held as 833 with scale 1, and the result must be
  // the very double that the literal 83.3 gives, not a neighbour of it.
  EXPECT_EQ(statement->column_real(0), 83.3);
  EXPECT_EQ(statement->column_text(1), "23.98333333");
  EXPECT_EQ(statement->column_real(1), 23.98333333);
  EXPECT_EQ(statement->column_text(2), "0.1");
}

}  // namespace
}  // namespace host::db
