#include "apps/headless/gui_on_demand.h"

#include <QCoreApplication>

#include "apps/host_startup.h"
#include "host/report/engine/pages_library.h"

namespace app {

GuiOnDemand::GuiOnDemand() = default;
GuiOnDemand::~GuiOnDemand() = default;

void GuiOnDemand::ensure() {
  if (application_) return;
  // Made by the library that paints, so that a run which never paints
  // loads no Qt Gui.
  application_ = host::report::make_gui_application(argc_, argv_);
  pin_locale();
}

}  // namespace app
