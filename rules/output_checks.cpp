#include "rules/output_checks.h"

#include "rules/catalogue_keys.h"

#include <stdexcept>
#include <string_view>

namespace rules {
namespace {

// A failure must end the request. The port promises that fail() throws; if
// an adapter breaks that promise, going on to the next check would report a
// second message or let an unchecked report run, so stop here instead.
[[noreturn]] void fail(OutputCheckPort& port, Control focus, std::string_view key) {
  port.fail(focus, std::string{key});
  throw std::logic_error("output check failure for key '" + std::string{key} +
                         "' returned instead of ending the request");
}

bool blank_selection(const OutputCheckPort& port, ListGroup group) {
  return port.lista_checked(group) && port.empty_string(port.selection(group));
}

bool blank_time(const OutputCheckPort& port, TimeField field) { return port.empty_string(port.time_text(field)); }

}  // namespace

void run_report_edit_checks(OutputCheckPort& port) {
  port.check_valid_date(DateField::Ini);
  port.check_valid_date(DateField::Fin);
}

void run_output_checks(OutputCheckPort& port) {
  run_checks_before_time_window(port);
  ValidHora(port);
}

void run_checks_before_time_window(OutputCheckPort& port) {
  run_report_edit_checks(port);

  if (blank_selection(port, ListGroup::Servico)) {
    fail(port, Control::rbtListaServico, catalogue_keys::Servico_inf);
  }
  if (blank_selection(port, ListGroup::Dieta)) {
    fail(port, Control::rbtListaDieta, catalogue_keys::Dieta_inf);
  }
  if (port.empty_string(port.date_text(DateField::Ini))) {
    fail(port, Control::depIni, catalogue_keys::DtIni_Deve);
  }
  if (port.empty_string(port.date_text(DateField::Fin))) {
    fail(port, Control::depFin, catalogue_keys::DtFin_Deve);
  }
  // Only an end strictly before the start fails; the user corrects the start.
  if (port.date_value(DateField::Fin) < port.date_value(DateField::Ini)) {
    fail(port, Control::depIni, catalogue_keys::DtIni_menor_DtFin);
  }
}

void ValidHora(OutputCheckPort& port) {
  port.normalise_time(TimeField::Ini);
  port.normalise_time(TimeField::Fim);

  if (blank_time(port, TimeField::Ini) && !blank_time(port, TimeField::Fim)) {
    fail(port, Control::medHoraIni, catalogue_keys::HoraIni_Inf);
  }
  if (!blank_time(port, TimeField::Ini) && blank_time(port, TimeField::Fim)) {
    fail(port, Control::medHoraFim, catalogue_keys::HoraFim_Inf);
  }
}

}  // namespace rules
