/*
 * Opens SQLite files read-only, runs the report's main query against them and creates folders that
 * delete themselves. run_main_query and main_query_plan both prepare the text from main_query_sql,
 * read from its file on each call, and share bind_filter, so a plan is taken with the same
 * parameters as the rows it explains.
 */
#include "data_test_support.h"

#include <stdlib.h>

#include <algorithm>
#include <stdexcept>

#include "text_file.h"

namespace vmq::data::testing {

namespace {

// Looks parameters up by name; a marker whose index comes back as 0 is skipped, so SQL lacking one
// still gets the rest bound.
void bind_filter(SqliteStatement& statement, const ReportFilter& filter) {
  auto text = [&](const char* marker, const std::string& value) {
    if (const int index = statement.parameter_index(marker)) statement.bind(index, value);
  };
  auto real = [&](const char* marker, double value) {
    if (const int index = statement.parameter_index(marker)) statement.bind(index, value);
  };
  text(":P_DTINI", filter.date_from);
  text(":P_DTFIN", filter.date_to);
  text(":P_CDFILIAL", filter.branch);
  text(":P_TCDSERVFILI", filter.all_services);
  text(":P_CDSERVFILI", filter.services);
  text(":P_TCDDIETPAD", filter.all_diets);
  text(":P_CDDIETPAD", filter.diets);
  real(":P_HRCONSCONFINI", filter.time_from);
  real(":P_HRCONSCONFFIM", filter.time_to);
  text(":P_DTINIMAIOR", filter.across_midnight);
}

}  // namespace

SqliteDatabase open_read_only(const std::filesystem::path& path) {
  // Checked first so that a missing file is reported by its path.
  if (!std::filesystem::exists(path)) throw std::runtime_error(path.string() + " does not exist");
  return SqliteDatabase(path.string(), SqliteDatabase::Mode::read_only);
}

SqliteDatabase open_sample_database() { return open_read_only(VMQ_SAMPLE_DB); }

std::vector<std::string> column_values(const SqliteDatabase& db, const std::string& sql) {
  std::vector<std::string> values;
  auto rows = db.prepare(sql);
  while (rows.step()) values.push_back(rows.column_text(0));
  return values;
}

long long single_number(const SqliteDatabase& db, const std::string& sql) {
  auto rows = db.prepare(sql);
  // count(*) yields a row even over an empty table; rows after the first are ignored.
  if (!rows.step()) throw std::runtime_error("no row from " + sql);
  return rows.column_int(0);
}

std::string main_query_sql() { return read_text_file(VMQ_MAIN_QUERY_SQL); }

std::vector<Administration> run_main_query(const SqliteDatabase& db, const ReportFilter& filter) {
  auto rows = db.prepare(main_query_sql());
  bind_filter(rows, filter);
  std::vector<Administration> result;
  // Columns as the query selects them: 0 service, 2 admission, 4 patient
  // name, 6 date, 7 diet, 12 time.
  while (rows.step()) {
    // Values are matched to the fields of Administration by position, so reordering either side
    // needs the other changed too.
    result.push_back({rows.column_text(0), rows.column_text(2), rows.column_text(4), rows.column_text(6),
                      rows.column_text(7), rows.column_double(12)});
  }
  return result;
}

std::vector<std::string> main_query_plan(const SqliteDatabase& db, const ReportFilter& filter) {
  // Each plan row holds id, parent, an unused column and detail, hence column 3 below.
  auto rows = db.prepare("EXPLAIN QUERY PLAN " + main_query_sql());
  bind_filter(rows, filter);
  std::vector<std::string> details;
  while (rows.step()) details.push_back(rows.column_text(3));
  return details;
}

ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vmq-data-test-XXXXXX").string();
  // mkdtemp overwrites the six X characters in place, so pattern holds the real folder name
  // afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder");
  path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
  // With an error_code, remove_all reports a filesystem failure there instead of throwing out of
  // the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> ScratchFolder::file_names() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
  // Directory iteration has no defined order; sorting lets tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace vmq::data::testing
