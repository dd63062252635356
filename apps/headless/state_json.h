#pragma once
// The parts of the driver's state line that describe the screen and the
// last report run.
#include <string>
#include <vector>

#include "apps/headless/headless_front_end.h"
#include "apps/headless/json_writer.h"
#include "host/report/frm_dados_ger_rel.h"

namespace app {

// {caption, window_state, focused, controls{NAME:{class, text, enabled,
// visible[, checked]}}, stListaServico, stListaDieta}. Controls are every
// named control of the screen's owner tree in creation order; enabled and
// visible are the control's own flags.
void write_screen(JsonWriter& json, const host::report::TfrmDadosGerRel& screen);

// [{title, empty_text, rows[[cell, ...], ...]}, ...]: the search dialogs
// opened, each row its column texts in select order.
void write_searches(JsonWriter& json, const std::vector<SearchRecord>& searches);

// {queries[{name, params{NAME:{type, value}}}], qryAuxFilial{active, rows}}:
// only parameters that were set; floats as numbers with up to 8 decimals,
// date-times as "dd/mm/yyyy" ("dd/mm/yyyy hh:mm:ss" with a time of day, ""
// for 0, the value of no date).
std::string report_json(const host::report::ReportRunRecord& run, const host::report::TfrmDadosGerRel& screen);

// What one state line tells: the module's flags, the screen (none when
// closed), what the front-end saw since the last line, the last run.
struct StateLine {
  bool boStCriado{false};
  bool boPrimVez{false};
  int forms_created{0};
  const host::report::TfrmDadosGerRel* screen{nullptr};
  std::vector<std::string> messages;
  std::vector<std::string> base_calls;
  std::vector<SearchRecord> searches;
  std::string report_json;  // empty before any run
};

// {module{loaded, boStCriado, boPrimVez, forms_created}, screen, messages,
// base_calls, searches, report}
std::string state_line(const StateLine& state);

}  // namespace app
