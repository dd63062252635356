#pragma once
// Runs the desktop front-end from its own library (apps/desktop_entry.h),
// opened only now: a process that never shows a window never loads Qt
// Widgets and what it brings.
#include <filesystem>

#include "apps/settings.h"

namespace app {

// Throws ModuleError (apps/module_loader.h) naming the file when it is
// missing or not the desktop front-end; otherwise the front-end's status.
int run_desktop_library(const std::filesystem::path& library, const Settings& settings, int argc, char** argv);

}  // namespace app
