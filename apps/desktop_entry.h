#pragma once
// Where the desktop front-end plugs into the executable. apps/CMakeLists.txt
// adds apps/desktop when it exists and VMQ_BUILD_DESKTOP is on; that folder
// defines the static library `vmq_desktop`, which provides run_desktop, and
// the library `vmq35000_desktop.so` around it, which the executable loads
// for `gui` only (apps/desktop_loader.h): the headless subcommands never
// load Qt Widgets. The executable is then built with VMQ_HAVE_DESKTOP.
//
// When run_desktop is called, main has already: read the settings, made
// XDG_RUNTIME_DIR and chosen the Qt platform (offscreen only without a
// display). run_desktop creates the QApplication itself (with argc/argv as
// given to main), pins the locale after it (app::pin_locale), then starts
// the host (app::start_host: dtmDBGeral connected, the session and the
// report settings filled; the server engines' Qt SQL drivers load only
// once the application object exists), installs its vcl::FrontEnd and its
// host::report::ReportFrontEnd, loads the module with
// app::ModuleLoader(settings.module_path) and calls its IniProc inside
// vcl::Application().Dispatch when the user asks for the screen. Before it
// returns it calls app::stop_host() while the module and the QApplication
// still exist. Its result is the process's exit status.
#include <functional>

#include "apps/settings.h"

namespace desktop {
class MainWindow;
}

namespace app {

int run_desktop(const Settings& settings, int argc, char** argv);
// The same, calling `shown` with the main window once the event loop runs
// (a test drives the program from there).
int run_desktop(const Settings& settings, int argc, char** argv,
                const std::function<void(desktop::MainWindow&)>& shown);

// The one name vmq35000_desktop.so exports, a C function of this type:
// run_desktop, with whatever it throws turned into a message on standard
// error and status 1.
inline constexpr const char* kRunDesktopEntry = "vmq35000_run_desktop";
using RunDesktopEntry = int(const Settings* settings, int argc, char** argv);

}  // namespace app
