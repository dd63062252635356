#pragma once
// Small text helpers the database layer shares. Names of columns and
// parameters compare case-insensitively in ASCII, as SQL identifiers do.
#include <string>
#include <string_view>

namespace host::db {

bool iequals(std::string_view a, std::string_view b);
std::string to_upper_ascii(std::string_view text);
// Shortest text that reads back to the same double (8.5 -> "8.5").
std::string shortest_number(double value);
// Text a message quotes, its control bytes (NUL included) as \xNN and the
// C1 controls of UTF-8 as \u0080 to \u009f, so none can cut, garble or
// fake the message; with `keep_line_breaks`, "\n" stays.
std::string echo_text(std::string_view text, bool keep_line_breaks = false);

}  // namespace host::db
