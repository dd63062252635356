/*
 * Opens the screen module and looks up its entry and three state variables once, in the
 * constructor, which either fills all four pointers or throws. Afterwards IniProc calls through
 * the stored address, and state reads the variables afresh each time, so it tells what the module
 * holds at that moment. The library handle is not kept, so this class can not unload what the
 * pointers refer to.
 */
#include "apps/module_loader.h"

#include <dlfcn.h>

#include "host/fw/messages.h"

namespace app {

ModuleError::ModuleError(const std::string& message) : std::runtime_error(host::EchoText(message)) {}

namespace {

// The unit's variables as the C++ ABI names them
// (Cli_Vmq35000::boStCriado, ::boPrimVez, ::frmMapaEnteParen).
constexpr const char* kBoStCriado = "_ZN12Cli_Vmq3500010boStCriadoE";
// A number before each name gives its length, so digits run together: 12 covers Cli_Vmq35000, and
// the 9 after it belongs to boPrimVez.
constexpr const char* kBoPrimVez = "_ZN12Cli_Vmq350009boPrimVezE";
constexpr const char* kFrmMapaEnteParen = "_ZN12Cli_Vmq3500016frmMapaEnteParenE";

void* find_symbol(void* handle, const char* name) {
  ::dlerror();
  return ::dlsym(handle, name);
}

}  // namespace

ModuleLoader::ModuleLoader(std::filesystem::path path) : path_(std::move(path)) {
  std::error_code ignored;
  if (!std::filesystem::exists(path_, ignored)) throw ModuleError("module '" + path_.string() + "' not found");
  void* handle = ::dlopen(path_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = ::dlerror();
    throw ModuleError("can not load module '" + path_.string() +
                      "': " + (reason != nullptr ? reason : "unknown error"));
  }
  void* entry = find_symbol(handle, "IniProc");
  if (entry == nullptr) {
    ::dlclose(handle);  // nothing of it was used yet
    throw ModuleError("'" + path_.string() + "' is not a screen module: it does not export IniProc");
  }
  void* st_criado = find_symbol(handle, kBoStCriado);
  void* prim_vez = find_symbol(handle, kBoPrimVez);
  void* form = find_symbol(handle, kFrmMapaEnteParen);
  if (st_criado == nullptr || prim_vez == nullptr || form == nullptr) {
    ::dlclose(handle);
    throw ModuleError("'" + path_.string() +
                      "' does not export the state of unit Cli_Vmq35000 (boStCriado, boPrimVez, frmMapaEnteParen)");
  }
  // dlsym hands out object addresses as void*; these are the unit's
  // variables of the types its header declares.
  ini_proc_ = reinterpret_cast<void (*)()>(entry);
  bo_st_criado_ = static_cast<const bool*>(st_criado);
  bo_prim_vez_ = static_cast<const bool*>(prim_vez);
  // The variable is itself a pointer, so its address needs one dereference, done in state(), to
  // give the form's address.
  frm_mapa_ente_paren_ = static_cast<void* const*>(form);
}

void ModuleLoader::IniProc() const { ini_proc_(); }

ModuleState ModuleLoader::state() const { return ModuleState{*bo_st_criado_, *bo_prim_vez_, *frm_mapa_ente_paren_}; }

}  // namespace app
