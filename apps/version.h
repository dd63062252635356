#pragma once
#include <string>

namespace app {

// The version the package carries ("1.1+12.g0123456789ab": the project's
// version, the commits since it and the revision), as `--version` and the
// desktop's "Sobre" box show it: "vmq35000 VERSION", then a note when the
// tree had local changes or was no checkout.
std::string version_text();
// VERSION alone.
std::string package_version();

}  // namespace app
