#pragma once
// Where the definitions of a report code live: <CODE>.json is the standard
// definition, <CODE>.<n>.json (n = 1, 2, ...) the variants made in the
// designer.
#include <filesystem>
#include <string_view>
#include <vector>

namespace host::report {

// The standard definition first, then the variants by number; empty when
// the directory holds none (or does not exist). The code matches exactly.
std::vector<std::filesystem::path> find_definitions(const std::filesystem::path& directory, std::string_view code);
// <CODE>.<n>.json with n one above the highest variant present.
std::filesystem::path next_variant_path(const std::filesystem::path& directory, std::string_view code);

}  // namespace host::report
