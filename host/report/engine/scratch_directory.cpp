/*
 * Makes a run's working folder when constructed and removes it with its contents when destroyed.
 */
#include "host/report/engine/scratch_directory.h"

#include <system_error>

#include "base/private_directory.h"
#include "host/report/engine/report_error.h"
#include "host/report/engine/system_error_text.h"

namespace host::report {

ScratchDirectory::ScratchDirectory(const std::filesystem::path& parent, const std::string& prefix) {
  const auto made = base::make_private_directory(parent, prefix);
  if (made.path.empty()) {
    throw ReportError("Não foi possível criar a pasta de trabalho do relatório em '" + made.parent.string() +
                      "': " + system_error_text(made.error) + ".");
  }
  path_ = made.path;
}

ScratchDirectory::~ScratchDirectory() {
  // The error code overload keeps a failed removal from throwing out of the destructor; what could
  // not be removed stays on disk.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace host::report
