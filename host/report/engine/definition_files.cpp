/*
 * Finds the definition files of a report code, works out the next variant's number and path, and
 * creates private folders. Listing and numbering both rest on numbered(), whose sorted map yields
 * the listing order and the highest number. Working out a path creates no file, so the same number
 * comes back until a file with it is written.
 */
#include "host/report/engine/definition_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <system_error>

#include "host/report/engine/report_error.h"

namespace host::report {
namespace {

using VariantNumber = long long;

// 0 for <CODE>.json, n for <CODE>.<n>.json, nullopt for anything else
// (a number too large to read included: no variant can follow it).
std::optional<VariantNumber> variant_number(const std::string& name, std::string_view code) {
  const std::string_view view(name);
  // The 5 is the length of ".json". This test comes first so that the code and the suffix can not
  // overlap and the lengths below can not wrap around.
  if (view.size() < code.size() + 5 || view.substr(0, code.size()) != code) return std::nullopt;
  if (view.substr(view.size() - 5) != ".json") return std::nullopt;
  // For code "R1", "R1.12.json" leaves ".12" and "R1.json" leaves nothing.
  const auto middle = view.substr(code.size(), view.size() - code.size() - 5);
  if (middle.empty()) return 0;
  // The point keeps "R10.json" from counting as a file of "R1". Refusing a leading zero gives each
  // number a single file name, and leaves 0 to the standard definition.
  if (middle.front() != '.' || middle.size() < 2 || middle[1] == '0') return std::nullopt;
  VariantNumber number = 0;
  const auto digits = middle.substr(1);
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // from_chars stops at the first character it can not use and accepts a minus sign, so "2x" fails
  // the end test and "-3" the sign test.
  if (error != std::errc{} || end != digits.data() + digits.size() || number <= 0) return std::nullopt;
  return number;
}

// By number; a later folder's file replaces an earlier one's.
std::map<VariantNumber, std::filesystem::path> numbered(std::span<const std::filesystem::path> folders,
                                                        std::string_view code) {
  std::map<VariantNumber, std::filesystem::path> found;
  // An empty code would otherwise match names such as ".json" and ".3.json".
  if (code.empty()) return found;
  for (const auto& directory : folders) {
    // With an error code, a folder that can not be opened gives an empty loop instead of an
    // exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
      if (!entry.is_regular_file(error)) continue;
      if (const auto number = variant_number(entry.path().filename().string(), code))
        found.insert_or_assign(*number, entry.path());
    }
  }
  return found;
}

}  // namespace

std::vector<std::filesystem::path> find_definitions(std::span<const std::filesystem::path> folders,
                                                    std::string_view code) {
  std::vector<std::filesystem::path> paths;
  for (auto& [number, path] : numbered(folders, code)) paths.push_back(std::move(path));
  return paths;
}

std::vector<std::filesystem::path> find_definitions(const std::filesystem::path& directory, std::string_view code) {
  return find_definitions(std::span(&directory, 1), code);
}

long long next_variant_number(std::span<const std::filesystem::path> folders, std::string_view code) {
  const auto found = numbered(folders, code);
  // Gaps are not filled: with variants 1 and 4 the next is 5, and with the standard file alone it
  // is 1.
  const VariantNumber highest = found.empty() ? 0 : found.rbegin()->first;
  // Adding one to the largest value would overflow.
  if (highest == std::numeric_limits<VariantNumber>::max()) no_variant_number_left(code, found.rbegin()->second);
  return highest + 1;
}

std::filesystem::path variant_path(const std::filesystem::path& target, std::string_view code, long long number) {
  return target / (std::string(code) + "." + std::to_string(number) + ".json");
}

void no_variant_number_left(std::string_view code, const std::filesystem::path& last) {
  throw ReportError("Não há número livre para uma nova variante do relatório " + std::string(code) + ": já existe '" +
                    last.string() + "'.");
}

// Only `folders` are searched for numbers, so `target` must be among them if its own files are to
// count.
std::filesystem::path next_variant_path(std::span<const std::filesystem::path> folders,
                                        const std::filesystem::path& target, std::string_view code) {
  return variant_path(target, code, next_variant_number(folders, code));
}

std::filesystem::path next_variant_path(const std::filesystem::path& directory, std::string_view code) {
  return next_variant_path(std::span(&directory, 1), directory, code);
}

// Goes from the outermost folder inwards, since mkdir makes one level at a time. Folders already
// there keep their mode.
void create_private_directories(const std::filesystem::path& directory) {
  std::filesystem::path partial;
  for (const auto& part : directory) {
    partial /= part;
    // EEXIST also covers a folder another process has just made, and a plain file of that name,
    // which is why the end result is tested below.
    if (::mkdir(partial.c_str(), S_IRWXU) == 0 || errno == EEXIST) continue;
    throw ReportError("Não foi possível criar a pasta '" + partial.string() + "': " + std::strerror(errno) + ".");
  }
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error))
    throw ReportError("Não foi possível criar a pasta '" + directory.string() + "': " +
                      std::strerror(ENOTDIR) + ".");
}

}  // namespace host::report
