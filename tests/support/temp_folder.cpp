/*
 * Turns the result of the private directory helper into a path or an exception; an empty path
 * means failure, explained by its error number.
 */
#include "temp_folder.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "base/private_directory.h"

namespace test_support {

std::filesystem::path make_temp_folder(std::string_view prefix) {
  const auto made = base::make_private_directory({}, prefix);
  if (made.path.empty()) {
    throw std::runtime_error("no temporary folder in " + made.parent.string() + ": " + std::strerror(made.error));
  }
  return made.path;
}

}  // namespace test_support
