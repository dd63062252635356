// Preloaded into the program by interrupt_report.sh: holds the report at
// the moment its staging file exists, until the test has signalled it and
// writes a byte into the FIFO named by VMQ_TEST_HOLD_FIFO. The run can then
// neither finish before the signal nor depend on how fast it reads rows.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

using MkstempFunction = int (*)(char*);

void wait_for_release() {
  const char* fifo = std::getenv("VMQ_TEST_HOLD_FIFO");
  if (fifo == nullptr) return;
  // Opening for reading blocks until the test opens it for writing.
  int fd = -1;
  do fd = ::open(fifo, O_RDONLY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) return;
  char byte = 0;
  while (::read(fd, &byte, 1) < 0 && errno == EINTR) {
  }
  ::close(fd);
}

}  // namespace

extern "C" int mkstemp(char* name) {
  static const auto real = reinterpret_cast<MkstempFunction>(::dlsym(RTLD_NEXT, "mkstemp"));
  const int fd = real(name);
  if (fd >= 0 && std::strstr(name, "/.vmq-report-") != nullptr) {
    const int saved = errno;
    wait_for_release();
    errno = saved;
  }
  return fd;
}
