/*
 * Finds the definition files of a report code across folders, chooses numbers for new user
 * variants and creates private folders. variant_key turns a file name into a sortable key, and
 * numbered() gathers the keys of the folders into one ordered map. The lookups rely on that order:
 * find_definitions lists it from front to back, and next_variant_number needs just its last entry.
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
#include <utility>

#include "host/report/engine/report_error.h"
#include "host/report/engine/system_error_text.h"

namespace host::report {
namespace {

using VariantNumber = long long;

// Shipped names sort before the users' own.
enum class Numbering { Shipped, User };
using VariantKey = std::pair<Numbering, VariantNumber>;

// (Shipped, 0) for <CODE>.json, (Shipped, n) for <CODE>.<n>.json, (User, n)
// for <CODE>.u<n>.json, nullopt for anything else (a number too large to
// read included: no variant can follow it).
std::optional<VariantKey> variant_key(const std::string& name, std::string_view code) {
  const std::string_view view(name);
  // The 5 is the length of ".json"; this test also keeps the subtractions below from wrapping
  // around on short names.
  if (view.size() < code.size() + 5 || view.substr(0, code.size()) != code) return std::nullopt;
  if (view.substr(view.size() - 5) != ".json") return std::nullopt;
  const auto middle = view.substr(code.size(), view.size() - code.size() - 5);
  if (middle.empty()) return VariantKey{Numbering::Shipped, 0};
  // Keeps codes apart that begin alike: for code "R1", the name "R12.json" leaves "2" in the
  // middle and is refused.
  if (middle.front() != '.') return std::nullopt;
  auto digits = middle.substr(1);
  Numbering numbering = Numbering::Shipped;
  if (!digits.empty() && digits.front() == 'u') {
    numbering = Numbering::User;
    digits.remove_prefix(1);
  }
  // A leading zero is refused so that a number has one spelling: "R1.01.json" can not take the key
  // of "R1.1.json", nor "R1.0.json" that of the standard definition.
  if (digits.empty() || digits.front() == '0') return std::nullopt;
  VariantNumber number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // from_chars stops at the first character it can not use and accepts a minus sign, hence the
  // tests for leftover text ("2x") and for a positive number.
  if (error != std::errc{} || end != digits.data() + digits.size() || number <= 0) return std::nullopt;
  return VariantKey{numbering, number};
}

// By key; a later folder's file replaces an earlier one's.
std::map<VariantKey, std::filesystem::path> numbered(std::span<const std::filesystem::path> folders,
                                                     std::string_view code) {
  std::map<VariantKey, std::filesystem::path> found;
  // An empty code would otherwise match names such as ".json".
  if (code.empty()) return found;
  for (const auto& directory : folders) {
    std::error_code error;
    // With `error` given, a folder that can not be opened yields an empty range instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(directory, error)) {
      if (!entry.is_regular_file(error)) continue;
      if (const auto key = variant_key(entry.path().filename().string(), code))
        found.insert_or_assign(*key, entry.path());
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

bool shipped_variant_name(const std::string& name, std::string_view code) {
  const auto key = variant_key(name, code);
  return key && key->first == Numbering::Shipped && key->second > 0;
}

// Gaps are not filled: u1 and u4 give 5. Shipped numbers do not count, so a report with only
// R1.json and R1.7.json starts at 1.
long long next_variant_number(std::span<const std::filesystem::path> folders, std::string_view code) {
  const auto found = numbered(folders, code);
  // The map's last entry is the highest user variant, when there is one.
  if (found.empty() || found.rbegin()->first.first != Numbering::User) return 1;
  const VariantNumber highest = found.rbegin()->first.second;
  // Adding one to the largest value would be signed overflow, so this throws first.
  if (highest == std::numeric_limits<VariantNumber>::max()) no_variant_number_left(code, found.rbegin()->second);
  return highest + 1;
}

std::filesystem::path variant_path(const std::filesystem::path& target, std::string_view code, long long number) {
  return target / (std::string(code) + ".u" + std::to_string(number) + ".json");
}

void no_variant_number_left(std::string_view code, const std::filesystem::path& last) {
  throw ReportError("Não há número livre para uma nova variante do relatório " + std::string(code) + ": já existe '" +
                    last.string() + "'.");
}

// Gives a name and creates nothing, so another process may take it before the caller writes. Files
// in `target` count only when `target` is among `folders`.
std::filesystem::path next_variant_path(std::span<const std::filesystem::path> folders,
                                        const std::filesystem::path& target, std::string_view code) {
  return variant_path(target, code, next_variant_number(folders, code));
}

std::filesystem::path next_variant_path(const std::filesystem::path& directory, std::string_view code) {
  return next_variant_path(std::span(&directory, 1), directory, code);
}

// Works from the root down: "/a/b" tries "/", "/a" and "/a/b". Folders that exist already keep
// their mode.
void create_private_directories(const std::filesystem::path& directory) {
  std::filesystem::path partial;
  for (const auto& part : directory) {
    partial /= part;
    if (::mkdir(partial.c_str(), S_IRWXU) == 0 || errno == EEXIST) continue;
    throw ReportError("Não foi possível criar a pasta '" + partial.string() + "': " + system_error_text(errno) + ".");
  }
  std::error_code error;
  // EEXIST is also what mkdir reports when a plain file has the name, so the loop alone does not
  // prove that the last part is a folder.
  if (!std::filesystem::is_directory(directory, error))
    throw ReportError("Não foi possível criar a pasta '" + directory.string() + "': " + system_error_text(ENOTDIR) +
                      ".");
}

}  // namespace host::report
