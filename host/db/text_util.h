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

}  // namespace host::db
