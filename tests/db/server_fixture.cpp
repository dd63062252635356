/*
 * Turns an environment variable into connection settings and a statement into values two engines
 * can be compared by. A test asks for settings, skips when there are none, then reads each result
 * with read_all and hands both to first_difference. Nulls stay apart from texts until a row is
 * printed for a message.
 */
#include "server_fixture.h"

#include <cstdlib>
#include <sstream>

namespace host::db::testing {
namespace {

std::string row_text(const std::vector<std::optional<std::string>>& row) {
  std::string text;
  for (const auto& value : row) {
    if (!text.empty()) text += " | ";
    text += value ? *value : "(null)";
  }
  return text;
}

std::vector<std::optional<std::string>> as_row(const std::vector<std::string>& names) {
  return std::vector<std::optional<std::string>>(names.begin(), names.end());
}

}  // namespace

std::string server_variable(const std::string& engine, bool reader) {
  // "firebird" with reader gives VMQ_TEST_FB_READER_DSN; any engine name other than firebird falls
  // to the PG variables.
  return std::string(engine == "firebird" ? "VMQ_TEST_FB" : "VMQ_TEST_PG") + (reader ? "_READER_DSN" : "_DSN");
}

std::optional<ConnectionSettings> server_settings(const std::string& engine, bool reader) {
  return server_settings_from(engine, server_variable(engine, reader));
}

std::optional<ConnectionSettings> server_settings_from(const std::string& engine, const std::string& variable) {
  const char* dsn = std::getenv(variable.c_str());
  if (dsn == nullptr || *dsn == '\0') return std::nullopt;
  ConnectionSettings settings{.engine = engine};
  std::istringstream words(dsn);
  // Words split at white space, so a value cannot contain a blank. Only the first '=' divides key
  // from value: "password=a=b" gives "a=b". Words without '=' and unknown keys are passed over,
  // and a port that is not a number makes stoi throw.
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

ResultRows read_all(Statement& statement) {
  ResultRows result;
  bool first = true;
  while (statement.step()) {
    if (first) {
      for (int i = 0; i < statement.column_count(); ++i) result.columns.emplace_back(statement.column_name(i));
      first = false;
    }
    auto& row = result.rows.emplace_back();
    for (int i = 0; i < statement.column_count(); ++i) {
      if (statement.column_is_null(i)) {
        row.emplace_back(std::nullopt);
      } else {
        row.emplace_back(std::string(statement.column_text(i)));
      }
    }
  }
  // No row came, so the loop never took the names; an empty result still has columns to compare.
  if (first) {
    for (int i = 0; i < statement.column_count(); ++i) result.columns.emplace_back(statement.column_name(i));
  }
  return result;
}

std::string first_difference(const ResultRows& expected, const ResultRows& actual) {
  if (expected.columns != actual.columns) {
    return "columns differ: expected " + row_text(as_row(expected.columns)) + ", got " +
           row_text(as_row(actual.columns));
  }
  // Rows are compared before their number, so a missing row in the middle is reported where the
  // results part. With 3 rows expected and the first 2 returned, both agree and the message gives
  // the counts.
  const std::size_t common = std::min(expected.rows.size(), actual.rows.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (expected.rows[i] != actual.rows[i]) {
      return "row " + std::to_string(i) + " differs:\n  expected " + row_text(expected.rows[i]) + "\n  got      " +
             row_text(actual.rows[i]);
    }
  }
  if (expected.rows.size() != actual.rows.size()) {
    return "expected " + std::to_string(expected.rows.size()) + " rows, got " + std::to_string(actual.rows.size()) +
           " (the first " + std::to_string(common) + " agree)";
  }
  return {};
}

}  // namespace host::db::testing
