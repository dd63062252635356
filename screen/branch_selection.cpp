// The branch: defaults from the session, the name following the code, the
// search pick and the validation when the focus leaves the panel.
#include "host/fw/session.h"
#include "host/fw/text_routines.h"
#include "host/fw/valida_filial.h"
#include "screen/frm_mapa_ente_paren.h"

namespace Cli_Vmq35000 {

void TfrmMapaEnteParen::branch_defaults() {
  medFilial.Text(host::FiliProc());
  edtFilial.Text(host::NomeFiliProc());
  lblFilial.Enabled(!host::ModuFili());
  medFilial.Enabled(lblFilial.Enabled());
  btpFilial.Enabled(lblFilial.Enabled());
}

void TfrmMapaEnteParen::medFilialChange(vcl::TObject* /*Sender*/) { edtFilial.Text(""); }

void TfrmMapaEnteParen::btpFilialAfterPesq(vcl::TObject* /*Sender*/, host::db::TDataSet& /*DataSet*/) {
  medFilial.Text(qryFilialCDFILIAL.AsString());
  edtFilial.Text(qryFilialNMFILIAL.AsString());
}

void TfrmMapaEnteParen::Panel1Exit(vcl::TObject* /*Sender*/) {
  try {
    medFilial.Text(host::Ajusta(medFilial.Text(), 4));
    const std::string code = medFilial.Text();
    const std::string operator_code = host::Operador();
    const std::string name = host::ValidaFilial(code, operator_code, true);
    edtFilial.Text(name);
  } catch (...) {
    if (medFilial.Enabled()) medFilial.SetFocus();
    throw;
  }
}

}  // namespace Cli_Vmq35000
