// vmq_test_system_log ROOT COMMAND [ARG...]: runs COMMAND with
// VMQ35000_TEST_ROOT=ROOT and a syslog of its own listening at ROOT/dev/log
// for as long as COMMAND runs, so every program of a test suite has a
// system log that takes its records, whatever the machine has. The status
// is COMMAND's.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "system_log_stub.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: vmq_test_system_log ROOT COMMAND [ARG...]\n");
    return 2;
  }
  try {
    const std::filesystem::path root = std::filesystem::absolute(argv[1]);
    test_system_log::SystemLogStub log(root / "dev" / "log");
    ::setenv("VMQ35000_TEST_ROOT", root.c_str(), 1);
    const pid_t child = ::fork();
    if (child == 0) {
      ::execvp(argv[2], argv + 2);
      std::perror(argv[2]);
      std::_Exit(127);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "vmq_test_system_log: %s\n", error.what());
    return 1;
  }
}
