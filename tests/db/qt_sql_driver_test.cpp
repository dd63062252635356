#include "host/db/qt_sql_driver.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <sstream>

#include "host/db/query.h"

namespace host::db {
namespace {

std::string message_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const DatabaseError& error) {
    return error.what();
  }
  return "(no DatabaseError)";
}

TEST(QtSqlDriver, RefusesToConnectBeforeTheApplicationObjectExists) {
  if (QCoreApplication::instance() != nullptr) GTEST_SKIP() << "an application object exists in this run";
  const std::string message = message_of([] {
    open_connection({.engine = "postgresql", .database = "x", .password = "s3cret-pw"});
  });
  EXPECT_NE(message.find("application object"), std::string::npos) << message;
  EXPECT_EQ(message.find("s3cret-pw"), std::string::npos) << message;
}

// VMQ_TEST_PG_DSN holds "host=... port=... dbname=... user=... password=...".
std::optional<ConnectionSettings> pg_settings() {
  const char* dsn = std::getenv("VMQ_TEST_PG_DSN");
  if (dsn == nullptr || *dsn == '\0') return std::nullopt;
  ConnectionSettings settings{.engine = "postgresql"};
  std::istringstream words(dsn);
  for (std::string word; words >> word;) {
    const auto equals = word.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = word.substr(0, equals);
    const std::string value = word.substr(equals + 1);
    if (key == "host") settings.host = value;
    if (key == "port") settings.port = std::stoi(value);
    if (key == "dbname") settings.database = value;
    if (key == "user") settings.user = value;
    if (key == "password") settings.password = value;
  }
  return settings;
}

class PostgreSql : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto found = pg_settings();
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
  EXPECT_EQ(statement->parameter_names(), (std::vector<std::string>{"P_A", "P_NULL"}));
  statement->bind_text("P_A", "x'y");
  statement->bind_null("P_NULL");
  ASSERT_TRUE(statement->step());
  const std::vector<std::string> names{"TEXTO", "FIXO", "DIA", "HORA", "AGAIN", "VAZIO", "LITERAL"};
  ASSERT_EQ(statement->column_count(), static_cast<int>(names.size()));
  for (int i = 0; i < statement->column_count(); ++i) EXPECT_EQ(statement->column_name(i), names[i]);
  EXPECT_EQ(statement->column_text(0), "x'y");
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

}  // namespace
}  // namespace host::db
