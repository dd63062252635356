/*
 * Sends HTTP/1.1 requests to a loopback port over plain sockets and turns the answers into Reply
 * values. A request is written out as text, sent on a connection of its own and read until the
 * server closes it; only then is the answer parsed. Nothing is shared between calls, but each one
 * blocks until that close.
 */
#include "http_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

namespace web_test {

// The name must be given in lower case, as parse_reply stores it. A missing header and an empty
// one both give an empty string.
std::string Reply::header(const std::string& name) const {
  const auto found = headers.find(name);
  return found == headers.end() ? std::string() : found->second;
}

namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

Reply parse_reply(const std::string& text) {
  const auto end = text.find("\r\n\r\n");
  if (end == std::string::npos || !text.starts_with("HTTP/1.1 ")) throw std::runtime_error("not an HTTP reply");
  Reply reply;
  // The status follows the nine characters of "HTTP/1.1 ", so "HTTP/1.1 200 OK" gives 200.
  reply.status = std::stoi(text.substr(9, 3));
  std::size_t at = text.find("\r\n") + 2;
  while (at < end) {
    const auto line_end = text.find("\r\n", at);
    const std::string line = text.substr(at, line_end - at);
    const auto colon = line.find(':');
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    reply.headers.emplace(lower(line.substr(0, colon)), value);
    at = line_end + 2;
  }
  // The rest is taken as it came: Content-Length is not compared and a chunked body is not
  // decoded.
  reply.body = text.substr(end + 4);
  return reply;
}

namespace {

int connect_loopback(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    throw std::runtime_error("can not connect to the server");
  }
  return fd;
}

// Takes over the descriptor and closes it.
std::string send_and_read_to_close(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise SIGPIPE and
    // end the test program.
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;  // the server may answer before it read everything
    sent += static_cast<std::size_t>(n);
  }
  std::string text;
  char buffer[65536];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}
}  // namespace

Reply raw_request(int port, const std::string& bytes) {
  return parse_reply(send_and_read_to_close(connect_loopback(port), bytes));
}

std::string send_and_wait_for_close(int port, const std::string& bytes) {
  return send_and_read_to_close(connect_loopback(port), bytes);
}

Reply request(int port, const Call& call) {
  std::string text = call.method + " " + call.path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                     "\r\nConnection: close\r\n";
  for (const auto& [name, value] : call.headers) text += name + ": " + value + "\r\n";
  // A POST states its length even when empty.
  if (!call.body.empty() || call.method == "POST")
    text += "Content-Length: " + std::to_string(call.body.size()) + "\r\n";
  text += "\r\n" + call.body;
  return raw_request(port, text);
}

}  // namespace web_test
