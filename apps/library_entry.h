#pragma once
// The program's own parts that are loaded only when used (the desktop
// front-end, printing on a printer), so that a run which never needs them
// never loads Qt Widgets and what it brings. Each is a library next to the
// screen module (apps/install_layout.h) exporting one C function.
#include <filesystem>
#include <string>

namespace app {

// Opens `library` for the rest of the process (what it made may live until
// exit) and finds its function `entry`. Throws ModuleError
// (apps/module_loader.h) naming the file and `what` it should have been.
void* library_entry(const std::filesystem::path& library, const char* entry, const std::string& what);

}  // namespace app
