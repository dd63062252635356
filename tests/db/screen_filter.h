#pragma once
// The report parameters as the screen leaves them for a set of filters,
// and a definition's main query run with them on any connection.
#include <ostream>
#include <string>

#include "host/db/date_time.h"
#include "host/db/driver.h"
#include "host/db/params.h"
#include "host/report/engine/report_definition.h"
#include "server_fixture.h"

namespace host::db::testing {

// What the screen's filter fields leave in the report's parameters.
struct MapFilter {
  const char* name;
  CalendarDate from;
  CalendarDate to;
  const char* branch;
  const char* services;  // "" : "Todos" checked
  const char* diets;     // "" : "Todos" checked
  double time_from;      // decimal hours; a blank field gives 0 and 23:59
  double time_to;
  const char* start_after_end;
};

// Test names and failures show the case by its name, not its bytes.
inline void PrintTo(const MapFilter& filter, std::ostream* out) { *out << filter.name; }

constexpr double midnight = 0;
constexpr double last_minute = 23.98333333;  // 23:59, as the screen converts it

TParams screen_parameters(const report::QueryDefinition& query, const MapFilter& filter);
ResultRows run_map(Connection& connection, const report::QueryDefinition& query, const MapFilter& filter);

// The bundled sample database, opened once.
Connection& sample_database();
report::ReportDefinition bundled_definition(const char* file);

}  // namespace host::db::testing
