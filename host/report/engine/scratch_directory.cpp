#include "host/report/engine/scratch_directory.h"

#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "host/report/engine/report_error.h"
#include "host/report/engine/system_error_text.h"

namespace host::report {

ScratchDirectory::ScratchDirectory(const std::filesystem::path& parent, const std::string& prefix) {
  std::error_code error;
  const auto base = parent.empty() ? std::filesystem::temp_directory_path(error) : parent;
  std::string pattern = ((error ? std::filesystem::path("/tmp") : base) / (prefix + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) {  // mkdtemp makes it 0700
    throw ReportError("Não foi possível criar a pasta de trabalho do relatório em '" + base.string() + "': " +
                      system_error_text(errno) + ".");
  }
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace host::report
