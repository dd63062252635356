/*
 * Builds a throwaway SQLite database file for a test. The constructor makes a unique directory,
 * fixes the file's path inside it and passes its script to exec, which opens, uses and closes its
 * own connection on each call. What carries over between calls is the file on disk, which the
 * destructor removes with its directory.
 */
#include "sqlite_fixture.h"

#include <sqlite3.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace host::db::test {

TempDatabase::TempDatabase(const std::string& script) {
  std::string pattern = (std::filesystem::temp_directory_path() / "host_db_test_XXXXXX").string();
  // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  directory_ = buffer.data();
  file_ = directory_ / "fixture.db";
  exec(script);
}

TempDatabase::~TempDatabase() {
  // With an error code, remove_all reports a failure instead of throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

void TempDatabase::exec(const std::string& sql) const {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(file_.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
    // A failed open can still leave a handle to release; closing null does nothing.
    sqlite3_close(db);
    throw std::runtime_error("cannot create the fixture database");
  }
  char* message = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
  // Copied before sqlite3_free releases the text.
  std::string error = message != nullptr ? message : "";
  sqlite3_free(message);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("fixture script failed: " + error);
}

// In SQL, 'O''1' is the key O'1, with one quote inside.
const char* const lookup_schema = R"sql(
CREATE TABLE FILIAL (CDFILIAL VARCHAR(4) PRIMARY KEY, NMFILIAL VARCHAR(30) NOT NULL);
INSERT INTO FILIAL VALUES ('0001', 'Matriz'), ('0002', 'Hospital Sul'), ('O''1', 'Quote');
CREATE TABLE SERVICO (CDSERVFILI VARCHAR(5) PRIMARY KEY, NMSERVICO VARCHAR(40) NOT NULL,
  CDFILIAL VARCHAR(4) NOT NULL, IDTIPOSERV CHAR(1) NOT NULL, IDTPSERVHOSP CHAR(1) NOT NULL);
INSERT INTO SERVICO VALUES
  ('S02', 'UTI Adulto', '0001', 'D', '1'),
  ('S01', 'Clinica Medica', '0001', 'D', '1'),
  ('S03', 'Ambulatorio', '0001', 'A', '1'),
  ('S10', 'Pediatria', '0002', 'D', '1');
CREATE TABLE SAMPLE (ID INTEGER PRIMARY KEY, TX TEXT, RL REAL, DT DATE);
INSERT INTO SAMPLE VALUES (1, 'abc', 8.5, '2024-02-29'), (2, NULL, 23.98333333, '2024-03-01 08:30:00'),
  (3, '', 0.1, NULL);
)sql";

}  // namespace host::db::test
