// Creation, activation and close of the screen.
#include "module/cli_vmq35000.h"
#include "screen/frm_mapa_ente_paren.h"

namespace Cli_Vmq35000 {

void TfrmMapaEnteParen::FormCreate(vcl::TObject* Sender) {
  TfrmDadosGerRel::FormCreate(Sender);
  stListaServico = "";
  stListaDieta = "";
  // Tells the next FormActivate to fill in the branch defaults.
  boPrimVez = true;
}

void TfrmMapaEnteParen::FormActivate(vcl::TObject* Sender) {
  TfrmDadosGerRel::FormActivate(Sender);
  Refresh();
  // Limits the defaults to the first activation; run again, they would overwrite a branch the user
  // has chosen since.
  if (boPrimVez) {
    boPrimVez = false;
    branch_defaults();
  }
}

void TfrmMapaEnteParen::FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action) {
  TfrmDadosGerRel::FormClose(Sender, Action);
  boStCriado = false;
}

}  // namespace Cli_Vmq35000
