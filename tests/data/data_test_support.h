#pragma once
// Shared by the data tests: the sample database, the report's main query
// as its fixture holds it, and throwaway folders.
#include <filesystem>
#include <string>
#include <vector>

#include "sqlite_database.h"

namespace vmq::data::testing {

SqliteDatabase open_sample_database();
SqliteDatabase open_read_only(const std::filesystem::path& path);

// First column of every row, as text.
std::vector<std::string> column_values(const SqliteDatabase& db, const std::string& sql);
long long single_number(const SqliteDatabase& db, const std::string& sql);

// The values the screen binds to the report's parameters; the defaults are
// December 2026 of branch 0001, every service and diet, the whole day.
struct ReportFilter {
  std::string date_from{"2026-12-01"};
  std::string date_to{"2026-12-31"};
  std::string branch{"0001"};
  std::string all_services{"T"};
  std::string services;
  std::string all_diets{"T"};
  std::string diets;
  double time_from{0.0};
  double time_to{23.98333333};
  std::string across_midnight{"N"};
};

struct Administration {
  std::string service;
  std::string admission;
  std::string patient_name;
  std::string date;
  std::string diet;
  double hours;
};

std::string main_query_sql();
std::vector<Administration> run_main_query(const SqliteDatabase& db, const ReportFilter& filter);
// Detail lines of EXPLAIN QUERY PLAN for the main query under a filter.
std::vector<std::string> main_query_plan(const SqliteDatabase& db, const ReportFilter& filter);

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes.
class ScratchFolder {
 public:
  ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  ~ScratchFolder();
  const std::filesystem::path& path() const { return path_; }
  std::vector<std::string> file_names() const;

 private:
  std::filesystem::path path_;
};

}  // namespace vmq::data::testing
