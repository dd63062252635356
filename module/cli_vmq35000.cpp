#include "module/cli_vmq35000.h"

#include "host/vcl/forms.h"
#include "screen/frm_mapa_ente_paren.h"

namespace Cli_Vmq35000 {

TfrmMapaEnteParen* frmMapaEnteParen = nullptr;
bool boStCriado = false;
bool boPrimVez = false;

void CriaMapaEnteParen() {
  if (!boStCriado) {
    vcl::Application().CreateForm(frmMapaEnteParen);
    boStCriado = true;
  }
  frmMapaEnteParen->Show();
  frmMapaEnteParen->WindowState(vcl::TWindowState::wsNormal);
}

namespace {
// The unit's initialisation: runs once per load of the package, when the
// loader runs the package's static initialisers.
struct UnitInitialization {
  UnitInitialization() { boStCriado = false; }
};
const UnitInitialization initialization;
}  // namespace

}  // namespace Cli_Vmq35000

extern "C" void IniProc() { Cli_Vmq35000::CriaMapaEnteParen(); }
