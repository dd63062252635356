/*
 * Turns the live screen, the last report run and the recorded searches and messages into JSON
 * through JsonWriter. state_line assembles the whole line and has write_screen and write_searches
 * append their parts to its own writer. A report is different: report_json renders it into a
 * separate string, which state_line later pastes in unchanged. Inside an object, a part with
 * nothing to show is mostly written as null or an empty container, so readers find the same keys.
 */
#include "apps/headless/state_json.h"

#include "host/db/date_time.h"
#include "host/vcl/controls.h"

namespace app {

namespace {

const char* window_state_name(vcl::TWindowState state) {
  switch (state) {
    case vcl::TWindowState::wsMinimized:
      return "minimized";
    case vcl::TWindowState::wsMaximized:
      return "maximized";
    case vcl::TWindowState::wsNormal:
      break;
  }
  return "normal";
}

// Walks the component tree depth first, a parent before its children, and writes into the object
// the caller has opened. A component that is no control, or has no name, gets no entry, but its
// children are still visited.
void write_controls(JsonWriter& json, const vcl::TComponent& owner) {
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    const vcl::TComponent& component = owner.Components(i);
    if (const auto* control = dynamic_cast<const vcl::TControl*>(&component); control && !control->Name().empty()) {
      json.key(control->Name()).begin_object();
      json.key("class").value(control->ClassName());
      json.key("text").value(control->Text());
      json.key("enabled").value(control->Enabled());
      json.key("visible").value(control->Visible());
      if (const auto* radio = dynamic_cast<const vcl::TRadioButton*>(control))
        json.key("checked").value(radio->Checked());
      // Closed before the recursion, so the controls a component owns become siblings of its entry
      // and the result is one flat object, whatever the depth.
      json.end_object();
    }
    write_controls(json, component);
  }
}

// Takes the first exposed value with this name and calls its reader only then, so the text is the
// one current at the time of writing.
void write_exposed(JsonWriter& json, const host::report::TfrmDadosGerRel& screen, const std::string& name) {
  json.key(name);
  for (const auto& [exposed, reader] : screen.ExposedValues()) {
    if (exposed == name) {
      json.value(reader());
      return;
    }
  }
  // The key is already out and needs a value, so a name the screen does not expose reads as null.
  json.null();
}

std::string datetime_text(host::TDateTime value) {
  if (value == 0) return "";
  std::string text = host::format_br_date(value);
  // The first ten characters of the ISO text are its date, dropped because the Brazilian date
  // already stands there: 05/03/2024 is followed by a space and 14:30:00.
  if (host::has_time_of_day(value)) text += host::format_iso_datetime(value).substr(10);  // " hh:mm:ss"
  return text;
}

void write_param(JsonWriter& json, const host::db::TParam& param) {
  json.key(param.Name()).begin_object();
  switch (param.ValueType()) {
    case host::db::TFieldType::ftDateTime:
      json.key("type").value("datetime").key("value").value(datetime_text(param.AsDateTime()));
      break;
    case host::db::TFieldType::ftFloat:
      json.key("type").value("float").key("value").number(param.AsFloat());
      break;
    case host::db::TFieldType::ftString:
    // A parameter that was set without a known type is reported as a string.
    case host::db::TFieldType::ftUnknown:
      json.key("type").value("string").key("value").value(param.AsString());
      break;
  }
  json.end_object();
}

}  // namespace

void write_screen(JsonWriter& json, const host::report::TfrmDadosGerRel& screen) {
  json.begin_object();
  json.key("caption").value(screen.Caption());
  json.key("window_state").value(window_state_name(screen.WindowState()));
  json.key("focused");
  // The screen may have no active control; null then differs from a focused control whose name is
  // empty.
  if (const vcl::TWinControl* focused = screen.ActiveControl())
    json.value(focused->Name());
  else
    json.null();
  json.key("controls").begin_object();
  write_controls(json, screen);
  json.end_object();
  write_exposed(json, screen, "stListaServico");
  write_exposed(json, screen, "stListaDieta");
  json.end_object();
}

// Reads the dataset's rows as they are at the call, so the returned text is a snapshot that later
// changes to the screen do not alter.
std::string report_json(const host::report::ReportRunRecord& run, const host::report::TfrmDadosGerRel& screen) {
  JsonWriter json;
  json.begin_object();
  json.key("queries").begin_array();
  for (const auto& query : run.queries) {
    json.begin_object().key("name").value(query.name).key("params").begin_object();
    // Unset parameters are skipped; a query with none set still gets an empty params object.
    for (const auto& param : query.params)
      if (param.IsSet()) write_param(json, param);
    json.end_object().end_object();
  }
  json.end_array();

  json.key("qryAuxFilial").begin_object();
  const host::db::TDataSource* source = screen.FindDataSource("dtsAuxFilial");
  // A missing source, a source without a dataset and a closed dataset all end alike: active is
  // false and rows is empty.
  const host::db::TDataSet* data = source != nullptr ? source->DataSet : nullptr;
  json.key("active").value(data != nullptr && data->Active());
  json.key("rows").begin_array();
  if (data != nullptr && data->Active()) {
    for (int row = 0; row < data->RecordCount(); ++row) {
      json.begin_array();
      for (int column = 0; column < data->ColumnCount(); ++column) {
        // A cell without a value becomes null, which keeps it apart from an empty text and keeps
        // the later columns in their positions.
        if (const auto cell = data->Value(row, column))
          json.value(*cell);
        else
          json.null();
      }
      json.end_array();
    }
  }
  json.end_array().end_object();
  json.end_object();
  return json.text();
}

void write_searches(JsonWriter& json, const std::vector<SearchRecord>& searches) {
  json.begin_array();
  for (const auto& search : searches) {
    json.begin_object();
    json.key("title").value(search.title);
    json.key("empty_text").value(search.empty_text);
    json.key("rows").begin_array();
    for (const auto& row : search.rows) {
      json.begin_array();
      for (const auto& cell : row) json.value(cell);
      json.end_array();
    }
    json.end_array();
    json.end_object();
  }
  json.end_array();
}

std::string state_line(const StateLine& state) {
  JsonWriter json;
  json.begin_object();
  json.key("module").begin_object();
  json.key("loaded").value(true);
  json.key("boStCriado").value(state.boStCriado);
  json.key("boPrimVez").value(state.boPrimVez);
  json.key("forms_created").value(state.forms_created);
  json.end_object();

  json.key("screen");
  if (state.screen != nullptr)
    write_screen(json, *state.screen);
  else
    json.null();

  json.key("messages").begin_array();
  for (const auto& message : state.messages) json.value(message);
  json.end_array();

  json.key("base_calls").begin_array();
  for (const auto& call : state.base_calls) json.value(call);
  json.end_array();

  json.key("searches");
  write_searches(json, state.searches);

  json.key("report");
  // Pasting an empty text would leave the key without a value and make the whole line invalid
  // JSON.
  if (state.report_json.empty())
    json.null();
  else
    json.raw(state.report_json);
  json.end_object();
  return json.text();
}

}  // namespace app
