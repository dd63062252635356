#include "apps/headless/gui_on_demand.h"

#include <QCoreApplication>

#include "apps/host_startup.h"
#include "host/report/engine/pages_library.h"
#include "host/report/engine/report_engine.h"
#include "host/report/engine/report_error.h"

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

bool saves_paged_output(const std::string& name) {
  try {
    return host::report::format_for_path(name) == host::report::OutputFormat::Pdf;
  } catch (const host::report::ReportError&) {
    return false;
  }
}

}  // namespace app
