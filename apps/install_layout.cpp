#include "apps/install_layout.h"

namespace app {
namespace {

constexpr const char* kModuleName = "Pkg_VMQ35000.so";
constexpr const char* kDesktopLibraryName = "vmq35000_desktop.so";
constexpr const char* kPrinterLibraryName = "vmq35000_printer.so";

bool is_build_tree(const std::filesystem::path& executable_dir) {
  std::error_code ignored;
  return std::filesystem::equivalent(executable_dir, VMQ_BUILD_BIN_DIR, ignored);
}

}  // namespace

ShippedFiles shipped_files(const std::filesystem::path& executable_dir) {
  if (is_build_tree(executable_dir))
    return {executable_dir / kModuleName, executable_dir / kDesktopLibraryName, executable_dir / kPrinterLibraryName,
            (executable_dir / ".." / "data" / "sample.db").lexically_normal(), VMQ_SOURCE_REPORTS_DIR,
            (std::filesystem::path(VMQ_SOURCE_REPORTS_DIR) / ".." / "..").lexically_normal()};
  const auto libraries = (executable_dir / VMQ_INSTALL_MODULE_FROM_BIN).lexically_normal();
  const auto data = (executable_dir / VMQ_INSTALL_DATA_FROM_BIN).lexically_normal();
  return {libraries / kModuleName, libraries / kDesktopLibraryName, libraries / kPrinterLibraryName,
          data / "sample.db", data / "reports", (data / ".." / "doc" / "vmq35000").lexically_normal()};
}

}  // namespace app
