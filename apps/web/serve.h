#pragma once
// `vmq35000 serve`: the web host's server, until it is stopped.
#include <filesystem>
#include <string>
#include <vector>

#include "apps/settings.h"

namespace web {

extern const char* const kServeHelp;

// `words`: the settings options serve was given, handed on to every
// session's worker. Returns the exit status.
int run_serve(const app::Settings& settings, const std::vector<std::string>& words);

// `vmq35000 web-session`: the worker of one session, started by serve.
int run_web_session(const app::Settings& settings, const std::filesystem::path& program_dir);

}  // namespace web
