#pragma once
#include <string>

namespace app {

// "vmq35000 1.0", followed by " (git REVISION)" when built from a checkout.
std::string version_text();

}  // namespace app
