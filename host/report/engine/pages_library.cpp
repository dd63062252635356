#include "host/report/engine/pages_library.h"

#include <dlfcn.h>

#include <QCoreApplication>

#include "host/report/engine/report_error.h"

namespace host::report {
namespace {

constexpr const char* kPagesLibraryFile = "libhost_report_pages.so";

// Any object of this library: where the loader found it is where the pages
// library is, in the build tree and installed alike.
const char kAnchor = 0;

const PagesLibrary* open_pages_library() {
  Dl_info self{};
  if (::dladdr(&kAnchor, &self) == 0 || self.dli_fname == nullptr) {
    throw ReportError(std::string("Não foi possível localizar a biblioteca das saídas paginadas (") +
                      kPagesLibraryFile + ").");
  }
  const auto path = std::filesystem::path(self.dli_fname).parent_path() / kPagesLibraryFile;
  // Never closed: the application object and fonts it makes live until exit.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    throw ReportError("Não foi possível carregar as saídas paginadas '" + path.string() +
                      "': " + (reason != nullptr ? reason : "erro desconhecido") + ".");
  }
  // dlsym hands out functions as void*; this one has the entry's type.
  auto* entry = reinterpret_cast<PagesLibraryEntry*>(::dlsym(handle, kPagesLibraryEntry));
  if (entry == nullptr) {
    throw ReportError("'" + path.string() + "' não é a biblioteca das saídas paginadas: falta " + kPagesLibraryEntry +
                      ".");
  }
  return entry();
}

}  // namespace

const PagesLibrary& pages_library() {
  // A throwing initialiser leaves the static unset, so the next call tries again.
  static const PagesLibrary* const library = open_pages_library();
  return *library;
}

std::unique_ptr<QCoreApplication> make_gui_application(int& argc, char** argv) {
  return pages_library().make_gui_application(argc, argv);
}

}  // namespace host::report
