#pragma once
// Where and as what the user last saved a report, kept in the user's own
// settings, so that Save As starts there again.
#include <filesystem>
#include <string>
#include <vector>

#include "host/vcl/front_end.h"

namespace desktop {

struct LastSave {
  std::filesystem::path folder;  // empty: none yet
  std::string extension;         // "xlsx"; empty: none yet
};

LastSave last_save();
// Records the folder and format of a chosen file (a format among the
// filters only).
void remember_save(const std::filesystem::path& chosen, const std::vector<vcl::FileFilter>& filters);
// The suggested name in the last folder, with the last format's extension.
std::filesystem::path proposed_save_path(const std::filesystem::path& suggested,
                                         const std::vector<vcl::FileFilter>& filters, const LastSave& last);

}  // namespace desktop
