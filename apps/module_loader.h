#pragma once
// Loads the screen module at run time, the way the host application loads
// its packages: the module is never linked, only opened, and everything the
// host needs of it is looked up by name. A library without the entry is
// refused with a message naming the file.
#include <filesystem>
#include <stdexcept>
#include <string>

namespace app {

// Names the file, its control bytes shown escaped.
struct ModuleError : std::runtime_error {
  explicit ModuleError(const std::string& message);
};

// The public state of the module's unit, read through its exported names.
struct ModuleState {
  bool boStCriado{false};
  bool boPrimVez{false};
  // The address held by frmMapaEnteParen: the current screen, or the last
  // one after it closed. Only an identity to compare with; the host never
  // uses it as an object.
  const void* frmMapaEnteParen{nullptr};
};

class ModuleLoader {
 public:
  // Opens the library (all symbols resolved now, none shared with later
  // libraries) and finds IniProc and the module state. Throws ModuleError.
  explicit ModuleLoader(std::filesystem::path path);
  // The library stays mapped for the rest of the process: screens it
  // created may still be alive in the application's owner tree, and the
  // module does nothing at unload anyway.
  ~ModuleLoader() = default;
  ModuleLoader(const ModuleLoader&) = delete;
  ModuleLoader& operator=(const ModuleLoader&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Calls the module's entry; its errors pass through to the caller.
  void IniProc() const;
  ModuleState state() const;

 private:
  std::filesystem::path path_;
  void (*ini_proc_)(){nullptr};
  const bool* bo_st_criado_{nullptr};
  const bool* bo_prim_vez_{nullptr};
  void* const* frm_mapa_ente_paren_{nullptr};
};

}  // namespace app
