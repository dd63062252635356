#pragma once
// Small text helpers the database layer shares. Names of columns and
// parameters compare case-insensitively in ASCII, as SQL identifiers do.
#include <string>
#include <string_view>

#include "base/ascii_text.h"

namespace host::db {

using base::iequals;
using base::to_upper_ascii;
// Shortest text that reads back to the same double (8.5 -> "8.5").
std::string shortest_number(double value);
// Text a message quotes, its control bytes (NUL included) as \xNN and the
// C1 controls of UTF-8 as \u0080 to \u009f, so none can cut, garble or
// fake the message; with `keep_line_breaks`, "\n" stays.
std::string echo_text(std::string_view text, bool keep_line_breaks = false);

}  // namespace host::db
