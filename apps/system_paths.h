#pragma once
// The machine's fixed paths the site controls: its settings file and the
// sockets of the system's logs. The test suite stands a folder of its own
// in for the root (VMQ35000_TEST_ROOT, see README "Every output is on
// record"), so no test reads the machine's settings or needs its logs;
// a set-id process never takes it.
#include <filesystem>

namespace app {

// `absolute` ("/dev/log"), under the tests' root where one is given.
std::filesystem::path system_path(const std::filesystem::path& absolute);

// The site's settings file, read whatever XDG_CONFIG_DIRS says.
std::filesystem::path site_config_file();

}  // namespace app
