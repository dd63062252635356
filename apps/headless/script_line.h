#pragma once
// One line of a driver script split into words. Words are separated by
// blanks; a word in double quotes may hold blanks, "" is the empty word and
// a quote inside a quoted word is written twice ("say ""hi"""). A quote
// that is not closed, or one in the middle of a bare word, is an error.
#include <string>
#include <string_view>
#include <vector>

namespace app {

// Throws UsageError (apps/command_options.h). A blank line gives no words.
std::vector<std::string> split_script_line(std::string_view line);

}  // namespace app
