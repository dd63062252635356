#pragma once
// Where the definitions of a report code live: <CODE>.json is the standard
// definition, <CODE>.<n>.json (n = 1, 2, ...) the variants the package and
// a site ship, <CODE>.u<n>.json the variants users make in the designer. The
// two numberings never meet, so no variant a user makes can take the name
// of one a later package brings.
//
// A report's definitions may come from several folders, least important
// first: the bundled ones, site-wide ones, the user's own. A file in a later
// folder stands in for the file of the same name in an earlier one, so an
// edited copy replaces the original for whoever made it, and a new variant
// takes a number that no folder uses yet.
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

namespace host::report {

// The standard definition first, then the shipped variants by number, then
// the users' variants by number; empty when
// no folder holds any (a missing folder holds none). The code matches
// exactly.
std::vector<std::filesystem::path> find_definitions(std::span<const std::filesystem::path> folders,
                                                    std::string_view code);
std::vector<std::filesystem::path> find_definitions(const std::filesystem::path& directory, std::string_view code);

// <CODE>.u<n>.json in `target`, with n one above the highest user variant
// of any folder. Throws ReportError when the highest one leaves no number
// above it.
std::filesystem::path next_variant_path(std::span<const std::filesystem::path> folders,
                                        const std::filesystem::path& target, std::string_view code);
std::filesystem::path next_variant_path(const std::filesystem::path& directory, std::string_view code);

// The number next_variant_path uses, and the user variant's file of a given
// number.
long long next_variant_number(std::span<const std::filesystem::path> folders, std::string_view code);
std::filesystem::path variant_path(const std::filesystem::path& target, std::string_view code, long long number);
// "Não há número livre ..." naming the file that holds the last number.
[[noreturn]] void no_variant_number_left(std::string_view code, const std::filesystem::path& last);

// True for <CODE>.<n>.json, n > 0: a name the package or a site may ship.
bool shipped_variant_name(const std::string& name, std::string_view code);

// Makes `directory` and its missing parents, each readable by its owner
// only (the rule for a user's data folders). Throws ReportError naming the
// folder when that fails.
void create_private_directories(const std::filesystem::path& directory);

}  // namespace host::report
