#include "host/db/client_library.h"

#include <dlfcn.h>

#include "host/db/driver.h"

namespace host::db {

namespace {
std::string last_dl_error() {
  const char* reason = ::dlerror();
  return reason != nullptr ? reason : "unknown error";
}
}  // namespace

ClientLibrary::ClientLibrary(std::string engine, std::string soname, std::string package)
    : engine_(std::move(engine)), soname_(std::move(soname)), package_(std::move(package)) {
  // Local: the program itself never calls into it by name, and its symbols
  // must not stand in for anyone else's.
  handle_ = ::dlopen(soname_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    throw DatabaseError(engine_ + ": the client library " + soname_ + " can not be loaded (" + last_dl_error() +
                        "); it comes with the package " + package_);
  }
}

void* ClientLibrary::address(const char* name) const {
  ::dlerror();
  void* found = ::dlsym(handle_, name);
  if (found == nullptr) {
    throw DatabaseError(engine_ + ": the client library " + soname_ + " has no function " + name + " (" +
                        last_dl_error() + "); install a newer " + package_);
  }
  return found;
}

}  // namespace host::db
