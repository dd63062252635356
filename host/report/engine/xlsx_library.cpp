/*
 * Opens the spreadsheet library at run time and fills a table of typed function pointers from it.
 * xlsx_library() hands out that one table for the whole process, and a failure on the way becomes
 * an exception naming the library and its package.
 */
#include "host/report/engine/xlsx_library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace host::report::detail {
namespace {

constexpr const char* kSoname = "libxlsxwriter.so.4";
constexpr const char* kPackage = "libxlsxwriter4";

std::string last_dl_error() {
  // dlerror returns null when no error is pending, and a std::string can not be built from null.
  // Reading the message also clears it, so it is fetched once.
  const char* reason = ::dlerror();
  return reason != nullptr ? reason : "motivo desconhecido";
}

template <typename Function>
void resolve(void* handle, Function& function, const char* name) {
  ::dlerror();
  // The older error was dropped just above, so a message read after this lookup concerns this
  // symbol.
  void* address = ::dlsym(handle, name);
  if (address == nullptr) {
    throw std::runtime_error(std::string("a biblioteca ") + kSoname + " não tem a função " + name + " (" +
                             last_dl_error() + "); instale uma versão mais nova do pacote " + kPackage);
  }
  // dlsym hands out functions as void*; POSIX guarantees the round trip.
  function = reinterpret_cast<Function>(address);
}

XlsxLibrary open_library() {
  // Local: nothing else in the process calls into it by name.
  void* handle = ::dlopen(kSoname, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    throw std::runtime_error(std::string("a biblioteca ") + kSoname + " não pôde ser carregada (" + last_dl_error() +
                             "); ela vem com o pacote " + kPackage);
  }
  XlsxLibrary library{};
  // Every function is looked up now, so a library lacking one is refused before a workbook is
  // begun.
  resolve(handle, library.workbook_new_opt, "workbook_new_opt");
  resolve(handle, library.workbook_add_worksheet, "workbook_add_worksheet");
  resolve(handle, library.workbook_add_format, "workbook_add_format");
  resolve(handle, library.workbook_close, "workbook_close");
  resolve(handle, library.lxw_workbook_free, "lxw_workbook_free");
  resolve(handle, library.format_set_bold, "format_set_bold");
  resolve(handle, library.format_set_num_format, "format_set_num_format");
  resolve(handle, library.worksheet_set_column, "worksheet_set_column");
  resolve(handle, library.worksheet_freeze_panes, "worksheet_freeze_panes");
  resolve(handle, library.worksheet_write_string, "worksheet_write_string");
  resolve(handle, library.worksheet_write_number, "worksheet_write_number");
  resolve(handle, library.lxw_strerror, "lxw_strerror");
  return library;  // the handle stays open: see the header
}

}  // namespace

const XlsxLibrary& xlsx_library() {
  // An exception leaves the static uninitialised, which is what lets a later call try again.
  static const XlsxLibrary library = open_library();
  return library;
}

}  // namespace host::report::detail
