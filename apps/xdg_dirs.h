#pragma once
// The folders of the XDG base directory rules: the user's own, then the
// system-wide ones, each from its environment variable or its default.
// A relative path in a variable is not valid there and is left out.
#include <filesystem>
#include <vector>

namespace app::xdg {

// $XDG_CONFIG_HOME, else ~/.config; empty when neither is known.
std::filesystem::path config_home();
// $XDG_DATA_HOME, else ~/.local/share; empty when neither is known.
std::filesystem::path data_home();
// $XDG_CONFIG_DIRS, most important first; /etc/xdg when unset or empty.
std::vector<std::filesystem::path> config_dirs();
// $XDG_DATA_DIRS, most important first; /usr/local/share and /usr/share
// when unset or empty.
std::vector<std::filesystem::path> data_dirs();

}  // namespace app::xdg
