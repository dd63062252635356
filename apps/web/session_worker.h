#pragma once
// One browser session's own process (`vmq35000 web-session`, started by the
// server, never by a person): it connects with the login the server hands
// it, opens the screen through IniProc and applies the page's events as the
// scripted driver applies its commands, one line in, one line out.
//
// In, on standard input: the login (three lines: user, password, the
// browser's address), then one command a line in the driver's words
// (apps/web/event_decoder.h says which). Out, on the descriptor given: one
// JSON object a line:
//   {"ready":true} | {"login_error":TEXT}       once, after the login
//   {"dialog":{...}}                            a dialog waits for its answer
//   {"rows":{"offset":O,"rows":[[...]]}}        rows of the open search list
//   {"state":{...},"notes":[...],"combos":{...},"hints":{...},"display":{...},
//    "layout":{...},"error":TEXT}               after each command
// Before a reply, lines the server keeps for itself: "F<TAB>path<TAB>name"
// a file to download, "P<TAB>path" a preview page (paths in the session's
// private folder, which the server turns into one-time tokens),
// "D<TAB>{...}" the designer's data, {"progress":{...}} a running report's.
#include <filesystem>
#include <istream>

#include "apps/settings.h"

namespace web {

int run_session_worker(app::Settings settings, const std::filesystem::path& program_dir, std::istream& in, int out_fd);

}  // namespace web
