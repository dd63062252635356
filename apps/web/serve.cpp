#include "apps/web/serve.h"

#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iostream>

#include "apps/host_startup.h"
#include "apps/web/session_worker.h"
#include "apps/web/web_server.h"

namespace web {

const char* const kServeHelp =
    "Serves the screen to browsers until stopped (SIGTERM or Ctrl+C). The [web] section of the\n"
    "settings says where and how (listen, tls_certificate, tls_key, idle_minutes, max_sessions,\n"
    "report_workers, behind_proxy); see vmq35000.ini(5). Each login opens that user's own\n"
    "database connection; on the embedded database serve listens on loopback only.\n";

int run_serve(const app::Settings& settings, const std::vector<std::string>& words) {
  // A worker that ended leaves a closed pipe: the write fails, it does not
  // end the server.
  std::signal(SIGPIPE, SIG_IGN);
  ServerOptions options;
  options.web = settings.web;
  options.embedded_engine = settings.database.engine == "sqlite";
  std::error_code error;
  options.worker_program = std::filesystem::read_symlink("/proc/self/exe", error).string();
  if (error) {
    std::cerr << "vmq35000: serve can not find its own program to start sessions\n";
    return 1;
  }
  options.worker_arguments = {"web-session"};
  options.worker_arguments.insert(options.worker_arguments.end(), words.begin(), words.end());
  WebServer server(std::move(options));
  try {
    server.start();
  } catch (const ServerError& failure) {
    std::cerr << "vmq35000: " << failure.what() << "\n";
    return 1;
  }
  std::cerr << "vmq35000: serving on " << settings.web.listen
            << (settings.web.tls_certificate.empty() ? " (http)" : " (https)") << "\n";
  // An interrupt ends the process (apps/interrupt.h); each worker then reads
  // the end of its input and closes its screen.
  while (true) ::pause();
}

int run_web_session(const app::Settings& settings, const std::filesystem::path& program_dir) {
  // Standard output is the server's pipe: only the protocol goes there,
  // whatever a library prints.
  const int protocol = ::dup(1);
  if (protocol < 0) return 1;
  ::dup2(2, 1);
  std::signal(SIGPIPE, SIG_IGN);
  return run_session_worker(settings, program_dir, std::cin, protocol);
}

}  // namespace web
