// Filling a report query's parameters from the filters, just before the
// query runs.
#include "rules/report_parameters.h"
#include "host/fw/text_routines.h"
#include "host/report/report_designer_dialog.h"
#include "screen/frm_mapa_ente_paren.h"

namespace Cli_Vmq35000 {

namespace {

// Joins the binding rules to the two objects they work on: the screen, which supplies the filters,
// and the query's parameter list, which receives them. The event handler builds the port for one
// call and leaves to bind_report_parameters which names to set; exist_param lets it ask first
// whether this query has a given name. Both objects are held by reference, so the port must not
// outlive the event.
class ScreenReportParameters final : public rules::ReportParameterPort {
 public:
  ScreenReportParameters(TfrmMapaEnteParen& screen, host::db::TParams& params) : screen_(screen), params_(params) {}

  bool exist_param(const std::string& name) const override { return host::report::ExistParam(params_, name); }
  void set_datetime(const std::string& name, double value) override { params_.ParamByName(name).AsDateTime(value); }
  void set_string(const std::string& name, const std::string& value) override {
    params_.ParamByName(name).AsString(value);
  }
  void set_float(const std::string& name, double value) override { params_.ParamByName(name).AsFloat(value); }
  double date_value(rules::DateField field) const override {
    return (field == rules::DateField::Ini ? screen_.depIni : screen_.depFin).GetDate();
  }
  std::string branch_text() const override { return screen_.medFilial.Text(); }
  // Asks the "all" button, whereas the output checks ask the "list" button of the same group.
  bool todos_checked(rules::ListGroup group) const override {
    return group == rules::ListGroup::Servico ? screen_.rbtTodosServico.Checked() : screen_.rbtTodosDieta.Checked();
  }
  std::string selection(rules::ListGroup group) const override {
    return group == rules::ListGroup::Servico ? screen_.ListaServico() : screen_.ListaDieta();
  }
  std::string time_text(rules::TimeField field) const override {
    return field == rules::TimeField::Ini ? screen_.medHoraIni.Text() : screen_.medHoraFim.Text();
  }
  bool empty_string(const std::string& text) const override { return host::EmptyString(text); }
  // The result is a long double, so it narrows to double if handed on to set_float.
  long double time_to_real(const std::string& text) override { return screen_.StTimeToReal(text); }
  void open_aux_filial() override { screen_.qryAuxFilial.Open(); }

 private:
  TfrmMapaEnteParen& screen_;
  host::db::TParams& params_;
};

}  // namespace

// Handled is left as the caller set it.
void TfrmMapaEnteParen::rpddPadraoBeforeGetQueryParams(host::db::TParams& Params, bool& /*Handled*/) {
  ScreenReportParameters port(*this, Params);
  rules::bind_report_parameters(port);
}

}  // namespace Cli_Vmq35000
