// "Todos" or a chosen "Lista" of services and of standard diets.
#include "host/fw/pesquisa_lista.h"
#include "screen/frm_mapa_ente_paren.h"

namespace Cli_Vmq35000 {

// Both radio buttons of a group share the handler; it runs only when a
// button becomes checked, so a click on the checked one changes nothing.
void TfrmMapaEnteParen::rbtListaServicoClick(vcl::TObject* /*Sender*/) {
  stListaServico = "";
  btpServico.Enabled(rbtListaServico.Checked());
}

void TfrmMapaEnteParen::rbtListaDietaClick(vcl::TObject* /*Sender*/) {
  stListaDieta = "";
  btpDieta.Enabled(rbtListaDieta.Checked());
}

void TfrmMapaEnteParen::btpServicoClick(vcl::TObject* /*Sender*/) {
  qryServico.Close();
  qryServico.ParamByName("P_CDFILIAL").AsString(medFilial.Text());
  qryServico.Open();
  const std::string title = msgPadrao.Msg("Servico") + "|" + msgPadrao.Msg("Servico_nc");
  host::PesquisaLista(dtsServico__, "CDSERVFILI", title, false, stListaServico);
}

void TfrmMapaEnteParen::btpDietaClick(vcl::TObject* /*Sender*/) {
  qryDieta.Close();
  qryDieta.Open();
  const std::string title = msgPadrao.Msg("Dieta") + "|" + msgPadrao.Msg("Dieta_nc");
  host::PesquisaLista(dtsDieta__, "CDDIETPAD", title, false, stListaDieta);
}

}  // namespace Cli_Vmq35000
