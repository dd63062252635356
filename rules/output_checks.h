#pragma once

#include <string>

namespace rules {

enum class DateField { Ini, Fin };
enum class TimeField { Ini, Fim };
enum class ListGroup { Servico, Dieta };

// The controls a failed check puts the focus on.
enum class Control { rbtListaServico, rbtListaDieta, depIni, depFin, medHoraIni, medHoraFim };

// What the checks need of the screen. Reads have no effect; the other calls
// either return normally or end the user action by throwing.
class OutputCheckPort {
 public:
  virtual ~OutputCheckPort() = default;

  // CheckValidDate of the field: returns for a blank or valid date, else
  // reports the date itself and throws.
  virtual void check_valid_date(DateField field) = 0;
  // Whether the group's "Lista" button is checked.
  [[nodiscard]] virtual bool lista_checked(ListGroup group) const = 0;
  // stListaServico or stListaDieta.
  [[nodiscard]] virtual std::string selection(ListGroup group) const = 0;
  [[nodiscard]] virtual std::string date_text(DateField field) const = 0;
  // GetDate as a date-time value in days.
  [[nodiscard]] virtual double date_value(DateField field) const = 0;
  // Runs medHoraIniExit or medHoraFimExit; throws when the time is invalid.
  virtual void normalise_time(TimeField field) = 0;
  [[nodiscard]] virtual std::string time_text(TimeField field) const = 0;
  [[nodiscard]] virtual bool empty_string(const std::string& text) const = 0;
  // Moves the focus to `focus`, then shows the catalogue text of `key`
  // through MensErro. Must not return; the checks stop even if it does.
  virtual void fail(Control focus, const std::string& key) = 0;
};

// The checks of print, preview and save as, in their fixed order; returns
// only when every check passed. It is run_checks_before_time_window, then
// ValidHora.
void run_output_checks(OutputCheckPort& port);

// The date and list checks that come before the time window, in order.
void run_checks_before_time_window(OutputCheckPort& port);

// The time-window check: normalises the start time, then the end time, then
// requires both times or neither, reading the texts as normalised.
void ValidHora(OutputCheckPort& port);

// The checks of report edit: only the validity of the two dates.
void run_report_edit_checks(OutputCheckPort& port);

}  // namespace rules
