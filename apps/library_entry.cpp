/*
 * Opens a shared library and returns one exported function's address; its handle is never closed,
 * so the address stays valid.
 */
#include "apps/library_entry.h"

#include <dlfcn.h>

#include "apps/module_loader.h"

namespace app {

void* library_entry(const std::filesystem::path& library, const char* entry, const std::string& what) {
  // RTLD_NOW makes an unresolved function fail here with a message, not at its first call.
  void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    throw ModuleError("can not load " + what + " '" + library.string() +
                      "': " + (reason != nullptr ? reason : "unknown error"));
  }
  void* found = ::dlsym(handle, entry);
  if (found == nullptr)
    throw ModuleError("'" + library.string() + "' is not " + what + ": it does not export " + entry);
  return found;
}

}  // namespace app
