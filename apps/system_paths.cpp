#include "apps/system_paths.h"

#include <sys/auxv.h>

#include <cstdlib>

namespace app {

std::filesystem::path system_path(const std::filesystem::path& absolute) {
  // AT_SECURE: set-uid, set-gid or file capabilities; the environment is
  // then the caller's, not the program's.
  if (::getauxval(AT_SECURE) != 0) return absolute;
  const char* root = std::getenv("VMQ35000_TEST_ROOT");
  if (root == nullptr || *root == '\0') return absolute;
  return std::filesystem::path(root) / absolute.relative_path();
}

std::filesystem::path site_config_file() { return system_path("/etc/xdg/vmq35000/vmq35000.ini"); }

}  // namespace app
