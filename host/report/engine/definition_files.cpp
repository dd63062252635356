#include "host/report/engine/definition_files.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

namespace host::report {
namespace {

// 0 for <CODE>.json, n for <CODE>.<n>.json, nullopt for anything else.
std::optional<long> variant_number(const std::string& name, std::string_view code) {
  const std::string_view view(name);
  if (view.size() < code.size() + 5 || view.substr(0, code.size()) != code) return std::nullopt;
  if (view.substr(view.size() - 5) != ".json") return std::nullopt;
  const auto middle = view.substr(code.size(), view.size() - code.size() - 5);
  if (middle.empty()) return 0;
  if (middle.front() != '.' || middle.size() < 2 || middle[1] == '0') return std::nullopt;
  long number = 0;
  const auto digits = middle.substr(1);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc{} || end != digits.data() + digits.size() || number <= 0) return std::nullopt;
  return number;
}

std::vector<std::pair<long, std::filesystem::path>> numbered(const std::filesystem::path& directory,
                                                             std::string_view code) {
  std::vector<std::pair<long, std::filesystem::path>> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
    if (!entry.is_regular_file(error)) continue;
    if (const auto number = variant_number(entry.path().filename().string(), code)) {
      found.emplace_back(*number, entry.path());
    }
  }
  std::sort(found.begin(), found.end());
  return found;
}

}  // namespace

std::vector<std::filesystem::path> find_definitions(const std::filesystem::path& directory, std::string_view code) {
  std::vector<std::filesystem::path> paths;
  if (code.empty()) return paths;
  for (auto& [number, path] : numbered(directory, code)) paths.push_back(std::move(path));
  return paths;
}

std::filesystem::path next_variant_path(const std::filesystem::path& directory, std::string_view code) {
  long highest = 0;
  for (const auto& [number, path] : numbered(directory, code)) highest = std::max(highest, number);
  return directory / (std::string(code) + "." + std::to_string(highest + 1) + ".json");
}

}  // namespace host::report
