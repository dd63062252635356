/*
 * Runs a report definition's query with the values a screen filter holds, so tests can compare the
 * rows. The statement text is chosen by the connection's engine, then parameters built from the
 * filter are bound before reading. The SQLite sample has its own connection, whichever engine is
 * under test.
 */
#include "screen_filter.h"

#include <filesystem>
#include <utility>

namespace host::db::testing {

TParams screen_parameters(const report::QueryDefinition& query, const MapFilter& filter) {
  TParams params;
  // Only declared parameters are created, so each lookup below skips a value the query does not
  // ask for.
  for (const auto& declared : query.params) {
    const auto type = declared.type == report::ParamType::DateTime ? TFieldType::ftDateTime
                      : declared.type == report::ParamType::Float  ? TFieldType::ftFloat
                                                                   : TFieldType::ftString;
    params.CreateParam(declared.name, type, TParamType::ptInput);
  }
  const auto set_text = [&](const char* name, std::string value) {
    if (auto* param = params.FindParam(name)) param->AsString(std::move(value));
  };
  if (auto* param = params.FindParam("P_DTINI")) {
    param->AsDateTime(EncodeDate(filter.from.year, filter.from.month, filter.from.day));
  }
  if (auto* param = params.FindParam("P_DTFIN")) {
    param->AsDateTime(EncodeDate(filter.to.year, filter.to.month, filter.to.day));
  }
  set_text("P_CDFILIAL", filter.branch);
  set_text("P_CDSERVFILI", filter.services);
  // An empty list raises the flag: services "" gives "T", while "'01','02'" gives "" and leaves
  // the choice to the list.
  set_text("P_TCDSERVFILI", *filter.services == '\0' ? "T" : "");
  set_text("P_CDDIETPAD", filter.diets);
  set_text("P_TCDDIETPAD", *filter.diets == '\0' ? "T" : "");
  // Times are decimal hours, so 8.5 is 08:30.
  if (auto* param = params.FindParam("P_HRCONSCONFINI")) param->AsFloat(filter.time_from);
  if (auto* param = params.FindParam("P_HRCONSCONFFIM")) param->AsFloat(filter.time_to);
  set_text("P_DTINIMAIOR", filter.start_after_end);
  // The site's lead time the host gives: an hour and a half.
  if (auto* param = params.FindParam("P_HRPREPARO")) param->AsFloat(1.5);
  return params;
}

ResultRows run_map(Connection& connection, const report::QueryDefinition& query, const MapFilter& filter) {
  const auto statement = connection.prepare(query.sql_for(connection.engine()));
  bind_params(*statement, screen_parameters(query, filter));
  return read_all(*statement);
}

Connection& sample_database() {
  // Opened on the first call and then shared by later callers, who must not close it.
  static const auto connection = open_connection({.engine = "sqlite", .database = VMQ_SAMPLE_DB});
  return *connection;
}

report::ReportDefinition bundled_definition(const char* file) {
  return report::load_definition(std::filesystem::path(VMQ_REPORTS_DIR) / file);
}

}  // namespace host::db::testing
