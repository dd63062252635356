#pragma once
// Where the executable finds what it ships with, relative to itself: in
// the build tree the module sits next to it, the sample database in the
// build's data folder and the definitions in the source tree it was built
// from; anywhere else it is an installed copy, which finds them in its
// prefix (lib/<multiarch>/vmq35000, share/vmq35000) and never looks at the
// source tree.
#include <filesystem>

namespace app {

struct ShippedFiles {
  std::filesystem::path module;
  // Parts loaded when used (apps/library_entry.h), next to the module.
  std::filesystem::path desktop_library;
  std::filesystem::path printer_library;
  std::filesystem::path sample_database;
  std::filesystem::path reports_dir;  // the bundled definitions
  // The user guide (guia-do-usuario.md, possibly compressed), the other
  // documents and the licence.
  std::filesystem::path documentation_dir;
};

ShippedFiles shipped_files(const std::filesystem::path& executable_dir);

}  // namespace app
