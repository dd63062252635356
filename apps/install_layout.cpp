/*
 * Works out the paths of the shipped files from the executable's folder alone. A readable note
 * beside the executable selects the build tree layout; otherwise the paths come from relative
 * folders fixed at compile time. None of the returned paths is checked for existence.
 */
#include "apps/install_layout.h"

#include <fstream>
#include <optional>
#include <string>

namespace app {
namespace {

constexpr const char* kModuleName = "Pkg_VMQ35000.so";
constexpr const char* kDesktopLibraryName = "vmq35000_desktop.so";
constexpr const char* kPrinterLibraryName = "vmq35000_printer.so";

// The note the build writes next to the executable in the build tree: the
// source tree's definitions folder. An installed copy has none.
std::optional<std::filesystem::path> source_reports_dir(const std::filesystem::path& executable_dir) {
  std::ifstream note(executable_dir / "vmq35000.build-tree");
  std::string line;
  // A missing, unreadable or empty note counts as no note, which selects the installed layout.
  if (!note || !std::getline(note, line) || line.empty()) return std::nullopt;
  return std::filesystem::path(line);
}

}  // namespace

ShippedFiles shipped_files(const std::filesystem::path& executable_dir) {
  // The documentation folder is two levels above the definitions: /src/data/reports gives /src.
  // Normalizing works on the path's text only and does not follow symbolic links.
  if (const auto reports = source_reports_dir(executable_dir))
    return {executable_dir / kModuleName,
            executable_dir / kDesktopLibraryName,
            executable_dir / kPrinterLibraryName,
            (executable_dir / ".." / "data" / "sample.db").lexically_normal(),
            *reports,
            (*reports / ".." / "..").lexically_normal()};
  const auto libraries = (executable_dir / VMQ_INSTALL_MODULE_FROM_BIN).lexically_normal();
  const auto data = (executable_dir / VMQ_INSTALL_DATA_FROM_BIN).lexically_normal();
  return {libraries / kModuleName,
          libraries / kDesktopLibraryName,
          libraries / kPrinterLibraryName,
          data / "sample.db",
          data / "reports",
          (data / ".." / "doc" / "vmq35000").lexically_normal()};
}

}  // namespace app
