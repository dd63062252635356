// The screen's message catalogue, in stored order. It replaces the base
// screen's as a whole, so it repeats the three keys the base screen reads.
#include "screen/frm_mapa_ente_paren.h"

namespace Cli_Vmq35000 {

void TfrmMapaEnteParen::describe_catalogue() {
  msgPadrao.Lines({
      "Arq_Rel_Err|O arquivo contendo a definição do relatório de código '%s' não foi encontrado no diretório '%s'.",
      "NovoCaption|Título do relatório",
      "NovoPrompt|Informe o título do relatório:",
      "Servico|Serviço",
      "Servico_nc|Não há serviço cadastrado.",
      "Dieta|Dieta",
      "Dieta_nc|Não há dieta cadastrada.",
      "Servico_inf|Serviço deve ser informado.",
      "Dieta_inf|Dieta deve ser informada.",
      "DtIni_Deve|Data inicial deve ser informado.",
      "DtFin_Deve|Data final deve ser informada.",
      "DtIni<DtFin|Data inicial deve ser menor ou igual a data final.",
      "Hora_Invalida|'%s' hora inválida.",
      "ValCons_Inv|Valor inválido. A quantidade de horas deve estar no formato 'HH:MM'.",
      "HoraIni_Inf|Hora de administração inicial deve ser informada.",
      "HoraFim_Inf|Hora de administração final deve ser informada.",
  });
}

}  // namespace Cli_Vmq35000
