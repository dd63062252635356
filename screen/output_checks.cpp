// The checks that gate the four outputs, run over the screen's controls.
#include "rules/output_checks.h"
#include "host/fw/mens_erro.h"
#include "host/fw/session.h"
#include "host/fw/text_routines.h"
#include "host/fw/valida_filial.h"
#include "screen/frm_mapa_ente_paren.h"

namespace Cli_Vmq35000 {

namespace {

// Puts the checks in front of the four output clicks. The rules never touch a control:
// ScreenOutputChecks is their port and maps each field, group or control enum to a member of the
// screen. Print, preview and save-as go through run_output_checks, while the report editor has its
// own rule set; all four then validate the branch and end in the inherited handler. The port holds
// only a reference to the screen, so it is built for each call and must not outlive it.
class ScreenOutputChecks final : public rules::OutputCheckPort {
 public:
  explicit ScreenOutputChecks(TfrmMapaEnteParen& screen) : screen_(screen) {}

  void check_valid_date(rules::DateField field) override { date(field).CheckValidDate(); }
  bool lista_checked(rules::ListGroup group) const override {
    return group == rules::ListGroup::Servico ? screen_.rbtListaServico.Checked() : screen_.rbtListaDieta.Checked();
  }
  std::string selection(rules::ListGroup group) const override {
    return group == rules::ListGroup::Servico ? screen_.ListaServico() : screen_.ListaDieta();
  }
  std::string date_text(rules::DateField field) const override { return date(field).Text(); }
  double date_value(rules::DateField field) const override { return date(field).GetDate(); }
  // Runs the handler that leaving the edit would run, with that edit as Sender, so a time still
  // being typed is treated the same way before time_text reads it.
  void normalise_time(rules::TimeField field) override {
    if (field == rules::TimeField::Ini)
      screen_.medHoraIniExit(&screen_.medHoraIni);
    else
      screen_.medHoraFimExit(&screen_.medHoraFim);
  }
  std::string time_text(rules::TimeField field) const override {
    return field == rules::TimeField::Ini ? screen_.medHoraIni.Text() : screen_.medHoraFim.Text();
  }
  bool empty_string(const std::string& text) const override { return host::EmptyString(text); }
  // Rules pass a catalogue key, not a text: "DtIni_Deve" shows "Data inicial deve ser informado."
  // A new key needs its line in describe_catalogue.
  void fail(rules::Control focus, const std::string& key) override {
    control(focus).SetFocus();
    host::MensErro(screen_.msgPadrao.Msg(key));
  }

 private:
  host::TDateEditPlus& date(rules::DateField field) const {
    return field == rules::DateField::Ini ? screen_.depIni : screen_.depFin;
  }
  vcl::TWinControl& control(rules::Control which) const {
    switch (which) {
      case rules::Control::rbtListaServico:
        return screen_.rbtListaServico;
      case rules::Control::rbtListaDieta:
        return screen_.rbtListaDieta;
      case rules::Control::depIni:
        return screen_.depIni;
      case rules::Control::depFin:
        return screen_.depFin;
      case rules::Control::medHoraIni:
        return screen_.medHoraIni;
      case rules::Control::medHoraFim:
        return screen_.medHoraFim;
    }
    // Reached only by a value without a case above; a reference must still be returned.
    return screen_.depIni;
  }
  TfrmMapaEnteParen& screen_;
};

// Tool buttons take no focus, so a code typed into medFilial can reach an
// output without the panel ever being left: every output validates the
// branch for the operator as well, after the screen's own checks.
void validate_branch_for_output(TfrmMapaEnteParen& screen) {
  // Only a refusal is handled here; another exception passes to the click handler and skips the
  // inherited call.
  try {
    host::ValidaFilial(screen.medFilial.Text(), host::Operador(), true);
  } catch (const host::EBranchRefused& refusal) {
    // In the VCL, focusing a hidden or disabled control raises an error, which would hide the
    // refusal's message.
    if (screen.medFilial.CanFocus()) screen.medFilial.SetFocus();
    host::MensErro(refusal.what());
  }
}

}  // namespace

void TfrmMapaEnteParen::run_output_checks() {
  ScreenOutputChecks port(*this);
  rules::run_checks_before_time_window(port);
  // The time window comes after the checks named for preceding it, and before the branch.
  ValidHora();
  validate_branch_for_output(*this);
}

void TfrmMapaEnteParen::sbtPrintClick(vcl::TObject* Sender) {
  run_output_checks();
  TfrmDadosGerRel::sbtPrintClick(Sender);
}

void TfrmMapaEnteParen::sbtPreviewClick(vcl::TObject* Sender) {
  run_output_checks();
  TfrmDadosGerRel::sbtPreviewClick(Sender);
}

void TfrmMapaEnteParen::sbtSalvarComoClick(vcl::TObject* Sender) {
  run_output_checks();
  TfrmDadosGerRel::sbtSalvarComoClick(Sender);
}

void TfrmMapaEnteParen::sbtReportEditClick(vcl::TObject* Sender) {
  ScreenOutputChecks port(*this);
  rules::run_report_edit_checks(port);
  validate_branch_for_output(*this);
  TfrmDadosGerRel::sbtReportEditClick(Sender);
}

void TfrmMapaEnteParen::ValidHora() {
  ScreenOutputChecks port(*this);
  rules::ValidHora(port);
}

// The same control check runs again through check_valid_date when the rules ask for it.
void TfrmMapaEnteParen::depIniExit(vcl::TObject* /*Sender*/) { depIni.CheckValidDate(); }

void TfrmMapaEnteParen::depFinExit(vcl::TObject* /*Sender*/) { depFin.CheckValidDate(); }

}  // namespace Cli_Vmq35000
