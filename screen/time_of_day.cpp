// Normalising a time field when it is left, and reading a time text as
// decimal hours.
#include <variant>

#include "host/fw/mens_erro.h"
#include "rules/catalogue_keys.h"
#include "screen/frm_mapa_ente_paren.h"
#include "screen/text_routines_port.h"

namespace Cli_Vmq35000 {

// The conversions themselves are rules without a window; this layer adds the message and the
// focus. The exit handlers write the normalised text back into the field it came from. Both
// conversions count on MensErro not returning, since the lines after it take a value that a
// refused text does not have.
std::string TfrmMapaEnteParen::Ajusta_Hora(const std::string& stHora, vcl::TMaskEdit& medHora) {
  const auto result = rules::normalise_time_text(stHora, host_text_routines());
  if (const auto* invalid = std::get_if<rules::InvalidTime>(&result)) {
    // Comes before the message, as nothing after MensErro may run for a refused time.
    medHora.SetFocus();
    host::MensErro(host::Format(msgPadrao.Msg(rules::catalogue_keys::Hora_Invalida), {invalid->shown()}));
  }
  return std::get<std::string>(result);
}

long double TfrmMapaEnteParen::StTimeToReal(const std::string& stHora) {
  const auto hours = rules::time_text_to_hours(stHora, host_text_routines());
  if (!hours) host::MensErro(msgPadrao.Msg(rules::catalogue_keys::ValCons_Inv));
  return *hours;
}

void TfrmMapaEnteParen::medHoraIniExit(vcl::TObject* /*Sender*/) {
  medHoraIni.Text(Ajusta_Hora(medHoraIni.Text(), medHoraIni));
}

void TfrmMapaEnteParen::medHoraFimExit(vcl::TObject* /*Sender*/) {
  medHoraFim.Text(Ajusta_Hora(medHoraFim.Text(), medHoraFim));
}

}  // namespace Cli_Vmq35000
