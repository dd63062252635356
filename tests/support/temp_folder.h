#pragma once
#include <filesystem>
#include <string_view>

namespace test_support {

// A new private folder `<prefix>XXXXXX` in the system's temporary folder;
// throws std::runtime_error naming the reason when none can be made.
std::filesystem::path make_temp_folder(std::string_view prefix);

}  // namespace test_support
