#pragma once
#include <filesystem>
#include <vector>

namespace vmq::data {

// Creates `out` afresh from SQL scripts run in order, in one transaction,
// with foreign keys enforced. The target changes only if every script ran
// and no row refers to a missing one; otherwise std::runtime_error.
void build_sample_database(const std::filesystem::path& out, const std::vector<std::filesystem::path>& scripts);

}  // namespace vmq::data
