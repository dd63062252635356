/*
 * Relays TCP bytes between loopback clients and one server, using a single background thread.
 * start() opens the listener and a wake pipe and hands them to run(), which polls both along with
 * the two sockets of each link. stop() writes a byte to the pipe and joins the thread, which
 * closes its sockets on the way out. The port survives in port_, so a later start() listens where
 * clients already expect it.
 */
#include "loopback_forwarder.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace host::db::testing {
namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error("loopback forwarder: " + what); }

// Port 0 lets the kernel pick a free one. SO_REUSEADDR matters on a restart: connections just
// dropped may linger in TIME_WAIT on the same port and would otherwise make bind fail.
int listen_on(int port) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listener < 0) fail("socket");
  const int on = 1;
  ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener, 16) != 0) {
    ::close(listener);
    fail("cannot listen on port " + std::to_string(port));
  }
  return listener;
}

int port_of(int listener) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

// Tries the resolved addresses in order, IPv4 or IPv6, until one connects. The caller owns the
// descriptor; -1 means that none did.
int connect_to(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  int fd = -1;
  for (const addrinfo* at = found; at != nullptr && fd < 0; at = at->ai_next) {
    fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
    if (fd >= 0 && ::connect(fd, at->ai_addr, at->ai_addrlen) != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  return fd;
}

// A write may take only part of the bytes, so this goes on from where the last one ended.
bool write_all(int fd, const char* bytes, ssize_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, bytes, static_cast<std::size_t>(size));
    if (written <= 0) return false;
    bytes += written;
    size -= written;
  }
  return true;
}

}  // namespace

LoopbackForwarder::LoopbackForwarder(std::string server_host, int server_port)
    : server_host_(std::move(server_host)), server_port_(server_port) {
  start();
}

// The thread uses this object, so it has to be joined before the members go away.
LoopbackForwarder::~LoopbackForwarder() { stop(); }

void LoopbackForwarder::start() {
  if (thread_.joinable()) return;
  const int listener = listen_on(port_);
  // On the first start port_ is 0 and becomes the port the kernel chose; later starts read the
  // same number back.
  port_ = port_of(listener);
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC) != 0) {
    ::close(listener);
    fail("pipe");
  }
  wake_write_ = wake[1];
  // From here the thread owns the listener and the read end, and run() closes them; only the write
  // end stays with the object.
  thread_ = std::thread([this, listener, read_end = wake[0]] { run(listener, read_end); });
}

void LoopbackForwarder::stop() {
  if (!thread_.joinable()) return;
  const char byte = 0;
  // The pipe is empty and ours alone, so only a signal can stop the byte.
  while (::write(wake_write_, &byte, 1) < 0 && errno == EINTR) {
  }
  // Once this returns the listener and the links are closed, so another socket can take the port.
  thread_.join();
  ::close(wake_write_);
  wake_write_ = -1;
}

void LoopbackForwarder::run(int listener, int wake) {
  std::vector<std::pair<int, int>> links;  // the client's side, the server's side
  std::array<char, 1 << 16> buffer{};
  for (;;) {
    // Rebuilt on each pass: slot 0 is the wake pipe, slot 1 the listener, and link i sits at 2 +
    // 2i and 3 + 2i, so link 1 has slots 4 and 5.
    std::vector<pollfd> watched{{wake, POLLIN, 0}, {listener, POLLIN, 0}};
    for (const auto& [client, server] : links) {
      watched.push_back({client, POLLIN, 0});
      watched.push_back({server, POLLIN, 0});
    }
    if (::poll(watched.data(), watched.size(), -1) < 0) continue;
    // Checked before the links, so a stop drops them without passing on bytes still waiting.
    if (watched[0].revents != 0) break;
    std::vector<std::pair<int, int>> open;
    for (std::size_t i = 0; i < links.size(); ++i) {
      const auto [client, server] = links[i];
      bool alive = true;
      for (const auto& [from, to, events] : {std::tuple{client, server, watched[2 + 2 * i].revents},
                                             std::tuple{server, client, watched[3 + 2 * i].revents}}) {
        // Hangups and errors count as events too: the read then gives zero or less, which ends the
        // link in both directions.
        if (!alive || events == 0) continue;
        const ssize_t got = ::read(from, buffer.data(), buffer.size());
        alive = got > 0 && write_all(to, buffer.data(), got);
      }
      if (alive) {
        open.emplace_back(client, server);
      } else {
        ::close(client);
        ::close(server);
      }
    }
    links = std::move(open);
    // After the links: `watched` holds nothing for a link made now.
    if (watched[1].revents & POLLIN) {
      const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
      // The server is dialled only after a client arrives; if it can not be reached, the client is
      // closed at once.
      const int server = client < 0 ? -1 : connect_to(server_host_, server_port_);
      if (server >= 0)
        links.emplace_back(client, server);
      else if (client >= 0)
        ::close(client);
    }
  }
  for (const auto& [client, server] : links) {
    ::close(client);
    ::close(server);
  }
  ::close(listener);
  ::close(wake);
}

}  // namespace host::db::testing
