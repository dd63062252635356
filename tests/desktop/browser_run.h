#pragma once
// The web host's side of a comparison: the same driver script played in
// headless Chromium against a `vmq35000 serve` of its own on the same
// sample database and report definitions (tests/web_browser/
// run_script.mjs), giving a state line where the script says `state`.
#include <filesystem>
#include <string>
#include <vector>

#include "driver_run.h"

namespace desktop_test {

// Script commands the page has no counterpart for (a window's minimize
// and maximize, closing the screen): a script holding one is not played
// there.
bool browser_can_play(const std::vector<std::string>& script);

DriverRun run_browser(const std::vector<std::string>& script, const std::filesystem::path& reports_dir);

}  // namespace desktop_test
