/*
 * Turns the base directory variables into absolute paths, reading the environment again on each
 * call. The user's two folders share one lookup that falls back to HOME, the two system-wide lists
 * another that splits at colons.
 */
#include "apps/xdg_dirs.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace app::xdg {
namespace {

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

std::filesystem::path home_folder(const char* name, const char* below_home) {
  const std::filesystem::path own = variable(name);
  // Unset, empty and relative values all fail this one test, so each leads on to HOME.
  if (own.is_absolute()) return own;
  const std::filesystem::path home = variable("HOME");
  return home.is_absolute() ? home / below_home : std::filesystem::path();
}

std::vector<std::filesystem::path> folder_list(const char* name, std::string_view fallback) {
  std::string text = variable(name);
  if (text.empty()) text = fallback;
  std::vector<std::filesystem::path> folders;
  std::string_view rest(text);
  // "/a::b:/c" gives "/a", "", "b" and "/c"; the empty and the relative entry are dropped, the
  // order is kept.
  while (!rest.empty()) {
    const auto colon = rest.find(':');
    const std::filesystem::path entry(rest.substr(0, colon));
    if (entry.is_absolute()) folders.push_back(entry.lexically_normal());
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
  }
  return folders;
}

}  // namespace

std::filesystem::path config_home() { return home_folder("XDG_CONFIG_HOME", ".config"); }
std::filesystem::path data_home() { return home_folder("XDG_DATA_HOME", ".local/share"); }
std::vector<std::filesystem::path> config_dirs() { return folder_list("XDG_CONFIG_DIRS", "/etc/xdg"); }
std::vector<std::filesystem::path> data_dirs() { return folder_list("XDG_DATA_DIRS", "/usr/local/share/:/usr/share/"); }

}  // namespace app::xdg
