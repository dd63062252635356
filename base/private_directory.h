#pragma once
// A new private folder for one run's own files.
#include <filesystem>
#include <string_view>

namespace base {

struct PrivateDirectory {
  std::filesystem::path path;    // empty when it could not be made
  std::filesystem::path parent;  // where it was made, or tried
  int error{0};                  // errno of the failure
};

// `<prefix>XXXXXX`, mode 0700 whatever the umask, under `parent`: the
// system's temporary folder when empty, /tmp when even that cannot be told.
PrivateDirectory make_private_directory(const std::filesystem::path& parent, std::string_view prefix);

}  // namespace base
