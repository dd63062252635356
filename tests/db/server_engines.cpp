/*
 * Gives a test a database it may try to write to, and takes it away afterwards. The engine name
 * decides the source: the SQLite engines get a copy of the sample file, the others the settings
 * from their server's variable. Opening ends with one probe, so a database that cannot be reached
 * or read becomes a skip reason rather than a failure.
 */
#include "server_engines.h"

#include <unistd.h>
#include <cstdlib>

#include "server_fixture.h"

namespace host::db::testing {
namespace {

std::filesystem::path private_copy() {
  // mkdtemp replaces the X's inside this string, so afterwards it holds the folder's real name.
  std::string pattern = (std::filesystem::temp_directory_path() / "vmq-engines-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
  const auto file = std::filesystem::path(pattern) / "sample.db";
  std::filesystem::copy_file(VMQ_SAMPLE_DB, file);
  ConnectionSettings writer{.engine = "sqlite", .database = file.string(), .read_only = false};
  const auto connection = open_connection(writer);
  for (const char* sql : {"CREATE TABLE VMQ_WRITE_PROBE (N INTEGER)", "INSERT INTO VMQ_WRITE_PROBE VALUES (1)"}) {
    connection->prepare(sql)->step();
  }
  return file;
}

}  // namespace

std::unique_ptr<EngineDatabase> EngineDatabase::open(const std::string& engine, std::string& skip) {
  // The constructor is private, which make_unique could not call.
  std::unique_ptr<EngineDatabase> database(new EngineDatabase());
  if (engine == "sqlite" || engine == "odbc") {
    database->copy_ = private_copy();
    if (engine == "sqlite") {
      database->settings_ = {.engine = "sqlite", .database = database->copy_.string()};
    } else {
      database->settings_ = {.engine = "odbc", .database = "DRIVER=SQLite3;Database=" + database->copy_.string()};
    }
  } else {
    const auto settings = server_settings(engine);
    if (!settings) {
      skip = server_variable(engine) + " is not set";
      return nullptr;
    }
    database->settings_ = *settings;
  }
  try {
    database->connection_ = open_connection(database->settings_);
    (void)database->probe();
  } catch (const DatabaseError& error) {
    skip = engine + " is not available here: " + error.what();
    return nullptr;
  }
  return database;
}

EngineDatabase::~EngineDatabase() {
  // Closed before the folder goes; as a member it would otherwise outlive this body and still hold
  // the file open.
  connection_.reset();
  if (!copy_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(copy_.parent_path(), ignored);
  }
}

std::string stalling_query(const std::string& engine) {
  if (engine == "postgresql") return "SELECT COUNT(*) AS N FROM pg_sleep(300)";
  // The join multiplies the table by itself: 200 rows would make 1.6 billion combinations to
  // count.
  if (engine == "firebird") return "SELECT COUNT(*) AS N FROM RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C, RDB$FIELDS D";
  return "WITH RECURSIVE C(I) AS (SELECT 1 UNION ALL SELECT I + 1 FROM C WHERE I < 5000000000) "
         "SELECT COUNT(*) AS N FROM C";
}

// A second insert would read "2 row, N=1", an update to 5 "1 row, N=5".
std::string EngineDatabase::probe() const {
  const auto connection = open_connection(settings_);
  const auto statement = connection->prepare("SELECT COUNT(*) AS C, MIN(N) AS N FROM VMQ_WRITE_PROBE");
  if (!statement->step()) return "no row";
  return std::string(statement->column_text(0)) + " row, N=" + std::string(statement->column_text(1));
}

}  // namespace host::db::testing
