// Runs a command with a print service of its own (print_service.h): a
// private cupsd with one cups-pdf queue, named to the command in
// VMQ_TEST_PRINT_QUEUE, and CUPS_SERVER pointing at the service, so the
// browser tests print to a queue no other test or machine setting sees.
//
//   with_print_queue COMMAND [ARGUMENT...]
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "print_service.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: with_print_queue COMMAND [ARGUMENT...]\n");
    return 2;
  }
  print_test::PrintService service;
  // The printing cases must run: a service that can not start fails them.
  if (!service.unavailable().empty()) {
    std::fprintf(stderr, "with_print_queue: %s\n", service.unavailable().c_str());
    return 1;
  }
  const std::string queue = service.add_queue("web");
  ::setenv("VMQ_TEST_PRINT_QUEUE", queue.c_str(), 1);
  const pid_t child = ::fork();
  if (child == 0) {
    ::execvp(argv[1], argv + 1);
    std::perror(argv[1]);
    ::_exit(127);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return 1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
