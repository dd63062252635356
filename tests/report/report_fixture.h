#pragma once
// A small prescription database built by the tests themselves (so golden
// files stay stable), the VMQ350 definition, and a run context that fills the
// report parameters the way the screen does.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/db/driver.h"
#include "host/report/engine/report_definition.h"
#include "host/report/engine/report_engine.h"
#include "read_file.h"

namespace report_test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  std::vector<std::string> names() const;  // sorted file names inside

 private:
  std::filesystem::path path_;
};

// The fixture rows plus `extra_rows` administrations for one patient, enough
// to fill several pages.
void create_database(const std::filesystem::path& file, int extra_rows = 0);

struct Filters {
  std::string branch{"F001"};
  double start{0};  // 01/03/2024 when left 0
  double end{0};    // 02/03/2024 when left 0
  bool all_services{true};
  std::string services;
  bool all_diets{true};
  std::string diets;
  double hour_start{0.0};
  double hour_end{23.98333333};
  std::string starts_after_end{"N"};
};

// Runs statements on a fixture database file (rows a single test adds).
void execute_sql(const std::filesystem::path& file, const std::string& sql);

using test_support::read_file;
void write_file(const std::filesystem::path& file, const std::string& text);
// Runs a program, returns its standard output; fails the test on a non-zero exit.
std::string run_command(const std::string& command);

host::report::ReportDefinition sample_definition();

class ReportTest : public testing::Test {
 protected:
  void SetUp() override;
  // A fresh context on the fixture database with `filters`.
  host::report::RunContext context();
  void use_database(int extra_rows);

  TempDir dir_;
  std::unique_ptr<host::db::Connection> connection_;
  Filters filters_;
  host::report::ReportDefinition definition_;
  int before_query_calls_{0};
};

// Compares with tests/report/golden/<name>; VMQ_UPDATE_GOLDEN=1 rewrites it.
void expect_golden(const std::string& name, const std::string& actual);

}  // namespace report_test
