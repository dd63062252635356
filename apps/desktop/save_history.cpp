/*
 * Keeps the folder and format of the last save in the user's settings and builds the next proposed
 * path from them. remember_save writes the two values and last_save reads them back;
 * proposed_save_path works only from the LastSave it is given and never opens the settings.
 */
#include "apps/desktop/save_history.h"

#include <QSettings>

#include <algorithm>
#include <cctype>

#include "apps/desktop/qt_text.h"
#include "apps/desktop/user_settings.h"
#include "base/ascii_text.h"

namespace desktop {

namespace {

const QString kFolderKey = QStringLiteral("save_as/folder");
const QString kFormatKey = QStringLiteral("save_as/format");

// Matches without regard to ASCII case. The result points into `filters`, so it is valid only
// while that vector lives unchanged; nullptr when nothing matches.
const vcl::FileFilter* filter_of(const std::string& extension, const std::vector<vcl::FileFilter>& filters) {
  const auto found = std::find_if(filters.begin(), filters.end(), [&](const vcl::FileFilter& f) {
    return base::to_lower_ascii(f.extension) == base::to_lower_ascii(extension);
  });
  return found == filters.end() ? nullptr : &*found;
}

}  // namespace

LastSave last_save() {
  const QSettings settings = user_settings();
  return {model_text(settings.value(kFolderKey).toString()), model_text(settings.value(kFormatKey).toString())};
}

void remember_save(const std::filesystem::path& chosen, const std::vector<vcl::FileFilter>& filters) {
  QSettings settings = user_settings();
  if (chosen.has_parent_path()) settings.setValue(kFolderKey, qt_text(chosen.parent_path().string()));
  // extension() keeps the dot: ".XLSX" becomes "XLSX" to compare with the filters.
  std::string extension = chosen.extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  // The filter's own spelling is stored, not the typed one. An extension outside the filters
  // leaves the earlier format in place.
  if (const auto* filter = filter_of(extension, filters)) settings.setValue(kFormatKey, qt_text(filter->extension));
}

std::filesystem::path proposed_save_path(const std::filesystem::path& suggested,
                                         const std::vector<vcl::FileFilter>& filters, const LastSave& last) {
  std::filesystem::path proposed = suggested.filename();
  // "report.pdf" with a last format of "xlsx" becomes "report.xlsx". An empty name is left alone,
  // or it would turn into a bare ".xlsx".
  if (const auto* filter = filter_of(last.extension, filters); filter != nullptr && !proposed.empty())
    proposed.replace_extension(filter->extension);
  // A folder that is gone since is no place to start.
  std::error_code error;
  // With the error_code overload a folder that can't be examined counts as missing instead of
  // throwing.
  if (!last.folder.empty() && std::filesystem::is_directory(last.folder, error)) return last.folder / proposed;
  if (suggested.has_parent_path()) return suggested.parent_path() / proposed;
  return proposed;
}

}  // namespace desktop
