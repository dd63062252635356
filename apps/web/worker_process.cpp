/*
 * Starts a child program with a pipe each way and exchanges newline-ended lines with it. send()
 * and receive() block, and both report a broken pipe or an ended stream by their result. The
 * destructor closes both pipes and then reaps the child, by force if need be.
 */
#include "apps/web/worker_process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

namespace web {

namespace {
void close_quietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}
}  // namespace

WorkerProcess::WorkerProcess(const std::string& program, const std::vector<std::string>& arguments) {
  int in[2];
  int out[2];
  // Close-on-exec keeps these ends out of a worker started at the same moment by another thread; a
  // stray copy of the write end would keep this worker from seeing its input close.
  if (::pipe2(in, O_CLOEXEC) != 0) throw std::runtime_error("no pipe for the session");
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    throw std::runtime_error("no pipe for the session");
  }
  // Built before the fork because allocating is not allowed in the child; `argv` points into these
  // strings, so they must stay unchanged until exec.
  std::vector<std::string> words{program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ < 0) {
    for (int fd : {in[0], in[1], out[0], out[1]}) ::close(fd);
    throw std::runtime_error("the session could not be started");
  }
  if (pid_ == 0) {
    // Only async-signal-safe calls from here to exec.
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    // Nothing else of the server's: not its listening socket, not another
    // session's pipes.
    ::close_range(3, ~0U, 0);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  to_worker_ = in[1];
  // A failed exec does not throw here: the child exits with 127 and receive() then finds the
  // stream ended.
  from_worker_ = out[0];
}

WorkerProcess::~WorkerProcess() {
  close_quietly(to_worker_);
  close_quietly(from_worker_);
  if (pid_ <= 0) return;
  // The worker ends on its own once its input closes; one that is stuck
  // (a query the server does not answer) is asked, then told.
  for (int tries = 0; tries < 50; ++tries) {
    // Up to 50 waits of 20 ms, about one second, then about two more after SIGTERM, so destruction
    // can block for some three seconds before SIGKILL.
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid_, SIGTERM);
  for (int tries = 0; tries < 100; ++tries) {
    if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

bool WorkerProcess::send(const std::string& line) {
  const std::string text = line + "\n";
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(to_worker_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<std::string> WorkerProcess::receive() {
  while (true) {
    // One read may bring several lines or part of one: after "ab\ncd" this returns "ab" and keeps
    // "cd" for later calls. A last line without its newline is not returned.
    if (const auto end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      return line;
    }
    char buffer[65536];
    const ssize_t n = ::read(from_worker_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

void WorkerProcess::close_input() { close_quietly(to_worker_); }

void WorkerProcess::interrupt() const {
  // The check matters because kill() with -1 would signal every process this one may signal.
  if (pid_ > 0) ::kill(pid_, SIGINT);
}

}  // namespace web
