#pragma once
#include <filesystem>
#include <string>

namespace vmq::data {

// The whole file as bytes; throws std::runtime_error naming the file.
std::string read_text_file(const std::filesystem::path& path);

}  // namespace vmq::data
