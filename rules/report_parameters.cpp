#include "rules/report_parameters.h"

namespace rules {
namespace {

// Each row asks for its own name: whether one parameter is set never depends
// on whether another one is held.
template <typename Set>
void if_held(ReportParameterPort& port, const char* parameter, const Set& set) {
  const std::string name{parameter};
  if (port.exist_param(name)) {
    set(name);
  }
}

void bind_list(ReportParameterPort& port, ListGroup group, const char* list_parameter, const char* all_parameter) {
  const bool todos = port.todos_checked(group);
  if_held(port, list_parameter,
          [&](const std::string& name) { port.set_string(name, todos ? std::string{} : port.selection(group)); });
  if_held(port, all_parameter,
          [&](const std::string& name) { port.set_string(name, todos ? std::string{"T"} : std::string{}); });
}

// A blank field means the open end of the window, not midnight of both ends.
void bind_time(ReportParameterPort& port, TimeField field, const char* parameter, const std::string& when_blank) {
  if_held(port, parameter, [&](const std::string& name) {
    const auto text = port.time_text(field);
    const auto hours = port.time_to_real(port.empty_string(text) ? when_blank : text);
    port.set_float(name, static_cast<double>(hours));
  });
}

}  // namespace

void bind_report_parameters(ReportParameterPort& port) {
  if_held(port, "P_DTINI", [&](const std::string& name) { port.set_datetime(name, port.date_value(DateField::Ini)); });
  if_held(port, "P_DTFIN", [&](const std::string& name) { port.set_datetime(name, port.date_value(DateField::Fin)); });
  if_held(port, "P_CDFILIAL", [&](const std::string& name) { port.set_string(name, port.branch_text()); });
  bind_list(port, ListGroup::Servico, "P_CDSERVFILI", "P_TCDSERVFILI");
  bind_list(port, ListGroup::Dieta, "P_CDDIETPAD", "P_TCDDIETPAD");
  bind_time(port, TimeField::Ini, "P_HRCONSCONFINI", "0000");
  bind_time(port, TimeField::Fim, "P_HRCONSCONFFIM", "2359");
  // The raw texts, without the defaults above: a blank end compares as 0,
  // so a start of 22:00 with no end still tells the report "S".
  if_held(port, "P_DTINIMAIOR", [&](const std::string& name) {
    const auto start = port.time_to_real(port.time_text(TimeField::Ini));
    const auto end = port.time_to_real(port.time_text(TimeField::Fim));
    port.set_string(name, start > end ? "S" : "N");
  });
  port.open_aux_filial();
}

}  // namespace rules
