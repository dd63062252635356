/*
 * Builds the version line from macros, adding the git revision only when one is set.
 */
#include "apps/version.h"

#include "vmq_version.h"

namespace app {

std::string version_text() {
  std::string text = "vmq35000 " VMQ_VERSION;
  if (const std::string revision = VMQ_GIT_REVISION; !revision.empty()) text += " (git " + revision + ")";
  return text;
}

}  // namespace app
