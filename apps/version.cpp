#include "apps/version.h"

#include <string_view>

#include "vmq_version.h"

namespace app {

std::string package_version() { return VMQ_PACKAGE_VERSION; }

std::string version_text() {
  std::string text = "vmq35000 " + package_version();
  // A build that is no commit's must not pass for one.
  if (VMQ_GIT_DIRTY) text += " (com alterações locais)";
  if (std::string_view(VMQ_VERSION_ORIGIN) == "none") text += " (construído fora de um checkout git)";
  return text;
}

}  // namespace app
