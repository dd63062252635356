#include "apps/desktop_loader.h"

#include "apps/desktop_entry.h"
#include "apps/library_entry.h"

namespace app {

int run_desktop_library(const std::filesystem::path& library, const Settings& settings, int argc, char** argv) {
  void* entry = library_entry(library, kRunDesktopEntry, "the desktop front-end");
  // dlsym hands out functions as void*; this one has the entry's type.
  return reinterpret_cast<RunDesktopEntry*>(entry)(&settings, argc, argv);
}

}  // namespace app
