/*
 * Receives datagrams on a Unix socket and keeps them in memory for tests to read. The constructor
 * prepares the socket and the stop pipe before it starts the thread that runs drain, which appends
 * under the mutex and wakes wait_for. The destructor joins that thread before it closes the
 * descriptors the thread polls.
 */
#include "system_log_stub.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace test_system_log {

SystemLogStub::SystemLogStub(std::filesystem::path socket) : socket_(std::move(socket)) {
  std::filesystem::create_directories(socket_.parent_path());
  // A socket file left by an earlier run would make bind fail.
  std::filesystem::remove(socket_);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = socket_.string();
  // Equal length is refused too, because the terminating null copied below needs one byte.
  if (text.size() >= sizeof address.sun_path) throw std::runtime_error("socket path too long: " + text);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0 || ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("can not bind " + text + ": " + std::strerror(errno));
  // Runs under another account (a package's user) write here too.
  ::chmod(text.c_str(), 0666);
  int buffer = 4 << 20;
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  if (::pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  reader_ = std::thread([this] { drain(); });
}

SystemLogStub::~SystemLogStub() {
  // Closing the writing end wakes the reader.
  ::close(stop_[1]);
  reader_.join();
  ::close(stop_[0]);
  ::close(fd_);
  std::error_code ignored;
  std::filesystem::remove(socket_, ignored);
}

void SystemLogStub::drain() {
  std::vector<char> buffer(1 << 20);
  while (true) {
    pollfd waits[2] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (waits[0].revents & POLLIN) {
      const auto got = ::recv(fd_, buffer.data(), buffer.size(), 0);
      // Zero is a valid length for a datagram, so an empty one is kept as an empty string.
      if (got >= 0) {
        const std::lock_guard lock(mutex_);
        datagrams_.emplace_back(buffer.data(), static_cast<std::size_t>(got));
        arrived_.notify_all();
      }
      // Returning to poll before looking at the stop pipe empties the socket first, so datagrams
      // already queued at shutdown are still read.
      continue;
    }
    if (waits[1].revents != 0) return;
  }
}

std::vector<std::string> SystemLogStub::datagrams() const {
  const std::lock_guard lock(mutex_);
  return datagrams_;
}

std::vector<std::string> SystemLogStub::wait_for(std::size_t count) const {
  std::unique_lock lock(mutex_);
  // Datagrams that came earlier count as well. There is no timeout, so asking for more than will
  // be sent blocks the test.
  arrived_.wait(lock, [&] { return datagrams_.size() >= count; });
  return datagrams_;
}

}  // namespace test_system_log
