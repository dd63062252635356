#pragma once

#include "rules/output_checks.h"

#include <array>
#include <string>
#include <string_view>

namespace rules {

// The report query parameters the screen fills, in the order it handles them.
inline constexpr std::array<std::string_view, 10> report_parameter_names = {
    "P_DTINI",     "P_DTFIN",      "P_CDFILIAL",      "P_CDSERVFILI",    "P_TCDSERVFILI",
    "P_CDDIETPAD", "P_TCDDIETPAD", "P_HRCONSCONFINI", "P_HRCONSCONFFIM", "P_DTINIMAIOR"};

// What the binding needs of the screen and of the query's parameter list.
class ReportParameterPort {
 public:
  virtual ~ReportParameterPort() = default;

  // Whether the parameter list of the query about to run holds `name`.
  [[nodiscard]] virtual bool exist_param(const std::string& name) const = 0;
  virtual void set_datetime(const std::string& name, double value) = 0;
  virtual void set_string(const std::string& name, const std::string& value) = 0;
  virtual void set_float(const std::string& name, double value) = 0;

  [[nodiscard]] virtual double date_value(DateField field) const = 0;
  // The text of medFilial.
  [[nodiscard]] virtual std::string branch_text() const = 0;
  // Whether the group's "Todos" button is checked.
  [[nodiscard]] virtual bool todos_checked(ListGroup group) const = 0;
  [[nodiscard]] virtual std::string selection(ListGroup group) const = 0;
  [[nodiscard]] virtual std::string time_text(TimeField field) const = 0;
  [[nodiscard]] virtual bool empty_string(const std::string& text) const = 0;
  // StTimeToReal: throws (after showing "ValCons_Inv") for a text that does
  // not convert.
  [[nodiscard]] virtual long double time_to_real(const std::string& text) = 0;
  // Open of qryAuxFilial.
  virtual void open_aux_filial() = 0;
};

// rpddPadraoBeforeGetQueryParams without the window: sets each parameter the
// list holds, then opens qryAuxFilial. An exception from time_to_real leaves
// what was set before it, sets nothing after it and opens nothing.
void bind_report_parameters(ReportParameterPort& port);

}  // namespace rules
