#include "apps/headless/gui_on_demand.h"

#include <QGuiApplication>

#include "apps/host_startup.h"

namespace app {

GuiOnDemand::GuiOnDemand() = default;
GuiOnDemand::~GuiOnDemand() = default;

void GuiOnDemand::ensure() {
  if (application_) return;
  application_ = std::make_unique<QGuiApplication>(argc_, argv_);
  pin_locale();
}

}  // namespace app
