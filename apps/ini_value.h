#pragma once
// The value after "=" in a settings or job line, read the same way in
// both: a ';' or '#' after white space starts a comment, as in the usual
// INI readers; a value that holds such text, or white space at its ends, is
// written in double quotes ("" inside stands for one).
#include <stdexcept>
#include <string>

namespace app {

// What is wrong with a quoted value; the caller names the file and line.
struct IniValueError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string ini_value(const std::string& raw);

}  // namespace app
