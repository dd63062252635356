#pragma once
// What the server cases share: the connection a test server's variable
// names, and a statement's whole result as comparable values.
#include <optional>
#include <string>
#include <vector>

#include "host/db/driver.h"

namespace host::db::testing {

// VMQ_TEST_PG_DSN (postgresql) and VMQ_TEST_FB_DSN (firebird) hold
// "host=... port=... dbname=... user=... password=..."; nullopt when the
// variable is unset or empty, so the case skips.
// With `reader`, the documented read-only login's VMQ_TEST_*_READER_DSN.
std::optional<ConnectionSettings> server_settings(const std::string& engine, bool reader = false);
// The same from any variable of that form (another database's login).
std::optional<ConnectionSettings> server_settings_from(const std::string& engine, const std::string& variable);

// The variable server_settings reads for an engine, for skip messages.
std::string server_variable(const std::string& engine, bool reader = false);

struct ResultRows {
  std::vector<std::string> columns;                           // upper case
  std::vector<std::vector<std::optional<std::string>>> rows;  // nullopt: SQL null
};

// Steps the statement to its end, reading every column as text.
ResultRows read_all(Statement& statement);

// "" when equal; otherwise where the two results first differ, for a
// failure message that shows the row rather than two thousand values.
std::string first_difference(const ResultRows& expected, const ResultRows& actual);

}  // namespace host::db::testing
