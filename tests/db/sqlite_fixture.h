#pragma once
// A small SQLite database built by the test itself in a fresh temporary
// directory, removed with the fixture.
#include <filesystem>
#include <string>

namespace host::db::test {

class TempDatabase {
 public:
  // Creates the file and runs the script on it through the C API.
  explicit TempDatabase(const std::string& script);
  TempDatabase(const TempDatabase&) = delete;
  TempDatabase& operator=(const TempDatabase&) = delete;
  ~TempDatabase();

  std::string path() const { return file_.string(); }
  std::filesystem::path directory() const { return directory_; }
  // Runs more SQL on the file with a writable connection of its own.
  void exec(const std::string& sql) const;

 private:
  std::filesystem::path directory_;
  std::filesystem::path file_;
};

// The lookup tables the screen reads, with a few rows.
extern const char* const lookup_schema;

}  // namespace host::db::test
