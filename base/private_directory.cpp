/*
 * Creates a uniquely named folder and reports failure through the result's `error` and empty
 * `path`, not by throwing on a failed mkdtemp.
 */
#include "base/private_directory.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace base {

PrivateDirectory make_private_directory(const std::filesystem::path& parent, std::string_view prefix) {
  PrivateDirectory made;
  std::error_code error;
  made.parent = parent.empty() ? std::filesystem::temp_directory_path(error) : parent;
  if (error) made.parent = "/tmp";
  std::string pattern = (made.parent / (std::string(prefix) + "XXXXXX")).string();
  // mkdtemp writes the chosen name over the X characters, so `pattern` holds the real path
  // afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) {
    made.error = errno;
    return made;
  }
  ::chmod(pattern.c_str(), S_IRWXU);
  made.path = pattern;
  return made;
}

}  // namespace base
