/*
 * Deals with files in the user's folder that hide an installed definition of the same name.
 * shadowed_definition finds the hidden file; newer_shipped_definition builds on it to tell when an
 * edited copy has fallen behind, and adopt_user_variants to decide which of the user's variants
 * move to a name of their own. The two message functions put those results into words for the
 * user. The folder list must run from least to most important.
 */
#include "host/report/engine/definition_shadows.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <system_error>

#include <QJsonObject>

#include "host/report/engine/definition_files.h"
#include "host/report/engine/report_error.h"
#include "host/report/engine/system_error_text.h"

namespace host::report {
namespace {

// Compares the folders on disk, not their spelling, so a relative path or a link still matches; a
// folder that can not be examined counts as different.
bool same_folder(const std::filesystem::path& one, const std::filesystem::path& other) {
  std::error_code ignored;
  return std::filesystem::equivalent(one, other, ignored);
}

// Turns a ReportError into nullopt, so one unreadable file does not stop the work on the others;
// other exceptions pass through.
std::optional<ReportDefinition> try_load(const std::filesystem::path& file) {
  try {
    return load_definition(file);
  } catch (const ReportError&) {
    return std::nullopt;
  }
}

// The definition as its file would hold it, its edition left out.
QJsonObject without_revision(const ReportDefinition& definition) {
  QJsonObject object = definition_to_json(definition);
  object.remove("revision");
  return object;
}

// Renames `from` to the first free user variant's name in its folder,
// never over a file that is there. Returns the new name, or the error.
std::filesystem::path rename_to_own_name(std::span<const std::filesystem::path> folders,
                                         const std::filesystem::path& from, std::string_view code, std::string& error) {
  // The number is a first guess, since a file may appear after the folders were read. The rename
  // refuses an existing name in the same step, and EEXIST moves on: with u3 the highest, u4 is
  // tried, then u5.
  for (long long number = next_variant_number(folders, code);; ++number) {
    const auto to = variant_path(from.parent_path(), code, number);
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return to;
    if (errno != EEXIST) {
      error = system_error_text(errno);
      return {};
    }
    // Checked before the loop's increment, which would overflow here.
    if (number == std::numeric_limits<long long>::max()) no_variant_number_left(code, to);
  }
}

}  // namespace

std::optional<std::filesystem::path> shadowed_definition(std::span<const std::filesystem::path> folders,
                                                         const std::filesystem::path& user_folder,
                                                         const std::filesystem::path& definition) {
  if (user_folder.empty() || !same_folder(definition.parent_path(), user_folder)) return std::nullopt;
  std::optional<std::filesystem::path> shadowed;
  for (const auto& folder : folders) {
    // Folders from the user's own onwards can not be hidden by it. Among the earlier ones the last
    // match wins, being the most important.
    if (same_folder(folder, user_folder)) break;
    std::error_code error;
    const auto candidate = folder / definition.filename();
    if (std::filesystem::is_regular_file(candidate, error)) shadowed = candidate;
  }
  return shadowed;
}

long long definition_revision(const ReportDefinition& definition) {
  const auto value = definition.extra.value("revision");
  // A missing or non-numeric revision counts as 0, so such a copy is older than an installed
  // definition with revision 1.
  return value.isDouble() ? static_cast<long long>(value.toDouble()) : 0;
}

std::optional<std::filesystem::path> newer_shipped_definition(std::span<const std::filesystem::path> folders,
                                                              const std::filesystem::path& user_folder,
                                                              const std::filesystem::path& definition) {
  const auto shipped_path = shadowed_definition(folders, user_folder, definition);
  if (!shipped_path) return std::nullopt;
  const auto copy = try_load(definition);
  const auto shipped = try_load(*shipped_path);
  // Without both contents there is nothing to compare, so no newer version is announced.
  if (!copy || !shipped) return std::nullopt;
  if (definition_revision(*copy) >= definition_revision(*shipped)) return std::nullopt;
  // A higher revision with otherwise equal content offers the user nothing new.
  if (without_revision(*copy) == without_revision(*shipped)) return std::nullopt;
  return shipped_path;
}

std::string newer_shipped_message(const std::filesystem::path& copy, const std::filesystem::path& shipped) {
  return "Este relatório é a sua cópia de " + copy.filename().string() + " (em '" + copy.parent_path().string() +
         "'), feita de uma versão anterior da definição instalada. Há uma versão mais nova em '" + shipped.string() +
         "': para usá-la, renomeie ou apague a sua cópia.";
}

std::vector<RenamedVariant> adopt_user_variants(std::span<const std::filesystem::path> folders,
                                                const std::filesystem::path& user_folder, std::string_view code) {
  std::vector<RenamedVariant> renamed;
  if (user_folder.empty() || code.empty()) return renamed;
  // Names are collected before any rename, because whether a directory iterator shows entries
  // added while it runs is unspecified.
  std::vector<std::filesystem::path> candidates;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(user_folder, error)) {
    if (entry.is_regular_file(error) && shipped_variant_name(entry.path().filename().string(), code))
      candidates.push_back(entry.path());
  }
  // Makes the new numbers independent of directory order. The order is that of text, so
  // "R1.10.json" comes before "R1.2.json".
  std::sort(candidates.begin(), candidates.end());
  for (const auto& file : candidates) {
    RenamedVariant item;
    item.from = file;
    const auto mine = try_load(file);
    // A file that does not load goes by its file name, and is renamed like the others since no
    // title can show it to be a copy.
    item.title = mine ? mine->title : file.filename().string();
    if (const auto shipped_path = shadowed_definition(folders, user_folder, file)) {
      const auto shipped = try_load(*shipped_path);
      item.shadowed_title = shipped ? shipped->title : shipped_path->filename().string();
      // A copy of the shipped definition, edited or not: it stands in for it.
      if (mine && shipped && mine->title == shipped->title) continue;
    }
    // Numbers are worked out afresh for each file, so earlier renames are taken into account. A
    // failed rename is listed too, with `to` empty and the reason in `error`.
    item.to = rename_to_own_name(folders, file, code, item.error);
    renamed.push_back(std::move(item));
  }
  return renamed;
}

std::string renamed_message(const RenamedVariant& renamed) {
  const std::string variant = "A sua variante \"" + renamed.title + "\" (" + renamed.from.filename().string() + ")";
  // An empty `to` marks the failed rename and must be tested first, as the texts below name the
  // new file.
  if (renamed.to.empty())
    return variant + " não pôde receber um nome próprio em '" + renamed.from.parent_path().string() +
           "': " + renamed.error + ".";
  const std::string now = " passou a se chamar " + renamed.to.filename().string();
  // An empty shadowed title means that no installed file had this name, so there is no second
  // report to mention.
  if (renamed.shadowed_title.empty()) return variant + now + ", um nome que nenhuma definição instalada usará.";
  return variant + " escondia a definição instalada \"" + renamed.shadowed_title + "\", de mesmo nome; ela" + now +
         " e as duas aparecem na lista de relatórios.";
}

}  // namespace host::report
