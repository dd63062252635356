#pragma once
#include <filesystem>
#include <string>

namespace test_support {

// The file's bytes as they are; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

}  // namespace test_support
