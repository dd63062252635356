#pragma once
// Every engine the suite can start, each on a database the test may try to
// change: SQLite and ODBC (unixODBC's SQLite driver) on a private copy of
// the sample database, PostgreSQL and Firebird on the test servers. Each
// holds VMQ_WRITE_PROBE (one row, N = 1), which the test login may write.
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "host/db/driver.h"

namespace host::db::testing {

class EngineDatabase {
 public:
  // nullopt with the reason in `skip` when the engine is not available.
  static std::unique_ptr<EngineDatabase> open(const std::string& engine, std::string& skip);
  ~EngineDatabase();
  EngineDatabase(const EngineDatabase&) = delete;
  EngineDatabase& operator=(const EngineDatabase&) = delete;

  const ConnectionSettings& settings() const { return settings_; }
  // The read-only connection a report gets.
  Connection& connection() { return *connection_; }
  // "1 row, N=1" while nothing has written; read through a fresh connection.
  std::string probe() const;

 private:
  EngineDatabase() = default;
  ConnectionSettings settings_;
  std::filesystem::path copy_;
  std::unique_ptr<Connection> connection_;
};

// A query that runs for minutes before its one row (a server that waits or
// counts), for the cancel cases.
std::string stalling_query(const std::string& engine);

// The same fixtures' engines, for parameterised tests.
inline const char* const kEngines[] = {"sqlite", "odbc", "postgresql", "firebird"};

}  // namespace host::db::testing
