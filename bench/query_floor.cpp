// The floor every output of a report is measured against: the report's
// main statement, from its definition, stepped to its last row on a
// connection set up as the program sets up its own (the same open flags,
// pragmas and bound values), with nothing done with the rows. No output
// can take less time than this.
//
// With --cells the floor also reads every cell of every row as the
// program's driver does (one sqlite3_column_value, its type, then its text
// or its number): what reading the values costs any output, beside the
// steps themselves.
//
//   query_floor --db FILE --definition VMQ350.json [--branch 0001] [--cells]
#include <sqlite3.h>

#include <cstdio>
#include <memory>
#include <string>

#include "host/report/engine/report_engine.h"

namespace {

// As host/db/sqlite_driver.cpp opens a report's connection.
constexpr const char* kPragmas[] = {"PRAGMA schema_version", "PRAGMA temp_store = FILE", "PRAGMA cache_size = -2048"};

// The widest selection, bound as the program binds it (dates as ISO text).
struct Binding {
  const char* name;
  const char* text;  // null: the number
  double number;
};
constexpr Binding kBindings[] = {
    {":P_DTINI", "1900-01-01", 0},    {":P_DTFIN", "2999-12-31", 0},
    {":P_CDSERVFILI", "", 0},         {":P_TCDSERVFILI", "T", 0},
    {":P_CDDIETPAD", "", 0},          {":P_TCDDIETPAD", "T", 0},
    {":P_HRCONSCONFINI", nullptr, 0}, {":P_HRCONSCONFFIM", nullptr, 23.98333333},
    {":P_DTINIMAIOR", "N", 0},        {":P_HRPREPARO", nullptr, 1.0},
};

// What a row's cells add up to, so that reading them is not optimised away.
std::size_t read_cells(sqlite3_stmt* statement, int columns) {
  std::size_t seen = 0;
  for (int column = 0; column < columns; ++column) {
    sqlite3_value* value = sqlite3_column_value(statement, column);
    switch (sqlite3_value_type(value)) {
      case SQLITE_NULL:
        break;
      case SQLITE_INTEGER:
      case SQLITE_FLOAT:
        seen += static_cast<std::size_t>(sqlite3_value_double(value) != 0);
        break;
      default:
        seen += sqlite3_value_text(value) != nullptr ? static_cast<std::size_t>(sqlite3_value_bytes(value)) : 0;
    }
  }
  return seen;
}

}  // namespace

int main(int argc, char** argv) {
  std::string db_file, definition, branch = "0001";
  bool cells = false;
  for (int i = 1; i < argc; ++i) {
    const std::string name = argv[i];
    if (name == "--cells")
      cells = true;
    else if (i + 1 >= argc)
      break;
    else if (name == "--db")
      db_file = argv[++i];
    else if (name == "--definition")
      definition = argv[++i];
    else if (name == "--branch")
      branch = argv[++i];
  }
  if (db_file.empty() || definition.empty()) {
    std::fprintf(stderr, "usage: query_floor --db FILE --definition VMQ350.json [--branch 0001] [--cells]\n");
    return 2;
  }
  const std::string sql = host::report::load_definition(definition).main_query().sql;

  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
  sqlite3* raw = nullptr;
  const int opened = sqlite3_open_v2(db_file.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> db(raw, sqlite3_close);
  if (opened != SQLITE_OK) {
    std::fprintf(stderr, "query_floor: %s\n", sqlite3_errstr(opened));
    return 1;
  }
  sqlite3_busy_timeout(db.get(), 5000);
  for (const char* pragma : kPragmas) {
    if (sqlite3_exec(db.get(), pragma, nullptr, nullptr, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "query_floor: %s\n", sqlite3_errmsg(db.get()));
      return 1;
    }
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v3(db.get(), sql.c_str(), static_cast<int>(sql.size()), 0, &statement, nullptr) != SQLITE_OK) {
    std::fprintf(stderr, "query_floor: %s\n", sqlite3_errmsg(db.get()));
    return 1;
  }
  const std::unique_ptr<sqlite3_stmt, decltype(&sqlite3_finalize)> owner(statement, sqlite3_finalize);
  for (const auto& binding : kBindings) {
    const int index = sqlite3_bind_parameter_index(statement, binding.name);
    if (binding.text != nullptr)
      sqlite3_bind_text(statement, index, binding.text, -1, SQLITE_STATIC);
    else
      sqlite3_bind_double(statement, index, binding.number);
  }
  sqlite3_bind_text(statement, sqlite3_bind_parameter_index(statement, ":P_CDFILIAL"), branch.c_str(), -1,
                    SQLITE_STATIC);
  long long rows = 0;
  std::size_t seen = 0;
  const int columns = sqlite3_column_count(statement);
  int step = SQLITE_ROW;
  while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
    ++rows;
    if (cells) seen += read_cells(statement, columns);
  }
  if (step != SQLITE_DONE) {
    std::fprintf(stderr, "query_floor: %s\n", sqlite3_errmsg(db.get()));
    return 1;
  }
  std::printf("%lld\n", rows);
  if (cells) std::fprintf(stderr, "%zu\n", seen);
  return 0;
}
