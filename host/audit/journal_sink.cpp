/*
 * Builds a log message in full and sends it as one datagram over a local socket, in the journal's
 * format or in syslog's. Both send functions end in send_datagram, which connects anew for each
 * message, so no descriptor or other state is kept between calls. system_log_listens uses the same
 * connect step but sends nothing. Failures come back as false with the socket's path and the
 * reason in the error text; the caller decides whether to try the other log.
 */
#include "host/audit/journal_sink.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <ctime>

namespace host::audit {

namespace {

constexpr const char* kIdentifier = "vmq35000";

// A datagram socket connected to `path`; -1 with errno set otherwise.
int connect_datagram(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The path must fit with its closing zero: with Linux's 108 bytes, 107 characters at most. An
  // empty path gets the same error.
  if (text.empty() || text.size() >= sizeof address.sun_path) {
    errno = ENAMETOOLONG;
    return -1;
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

bool send_datagram(const std::filesystem::path& path, const std::string& payload, std::string& error) {
  const int fd = connect_datagram(path);
  if (fd < 0) {
    error = path.string() + ": " + std::strerror(errno);
    return false;
  }
  ssize_t sent = -1;
  do {
    // MSG_NOSIGNAL turns a vanished listener into an error instead of a SIGPIPE that could end the
    // program.
    sent = ::send(fd, payload.data(), payload.size(), MSG_NOSIGNAL);
  } while (sent < 0 && errno == EINTR);
  // Read before close can change it; it counts only when sent is negative.
  const int send_error = errno;
  ::close(fd);
  if (sent == static_cast<ssize_t>(payload.size())) return true;
  error = path.string() + ": " + std::strerror(sent < 0 ? send_error : EMSGSIZE);
  return false;
}

// The journal's native form: NAME=value lines; a value holding a line end
// goes as NAME, a line end, its length (64 bits, little-endian), itself.
void append_field(std::string& payload, const std::string& name, const std::string& value) {
  if (value.find('\n') == std::string::npos) {
    payload += name + "=" + value + "\n";
    return;
  }
  payload += name + "\n";
  std::uint64_t size = value.size();
  // Shifting puts the low byte first on any machine: a size of 300 gives 2c 01 and six zero bytes.
  for (int byte = 0; byte < 8; ++byte, size >>= 8) payload.push_back(static_cast<char>(size & 0xff));
  payload += value + "\n";
}

std::string escaped_line(const std::string& message) {
  std::string line;
  for (const char c : message) {
    // Where char is signed, UTF-8 bytes would be negative and pass for control bytes; as unsigned
    // they go through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      line += "\\x";
      line += kHex[byte >> 4];
      line += kHex[byte & 0xf];
    } else {
      line.push_back(c);
    }
  }
  return line;
}

}  // namespace

// Field names are written as given, so they must hold no "=" and no line end; values may hold
// either.
bool send_to_journal(const std::filesystem::path& socket,
                     const std::vector<std::pair<std::string, std::string>>& fields, const std::string& message,
                     std::string& error) {
  std::string payload;
  append_field(payload, "MESSAGE", message);
  append_field(payload, "SYSLOG_IDENTIFIER", kIdentifier);
  // The LOG_ constant carries the facility shifted left by three bits, and the journal wants the
  // plain number: 80 becomes 10.
  append_field(payload, "SYSLOG_FACILITY", std::to_string(LOG_AUTHPRIV >> 3));
  append_field(payload, "PRIORITY", std::to_string(LOG_NOTICE));
  for (const auto& [name, value] : fields) append_field(payload, name, value);
  return send_datagram(socket, payload, error);
}

bool send_to_syslog(const std::filesystem::path& socket, const std::string& message, std::string& error) {
  // The header syslog(3) writes: priority, local time, identifier and pid.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%b %e %H:%M:%S", &local);
  // Here facility and priority share one number: 80 | 5 gives "<85>".
  const std::string payload = "<" + std::to_string(LOG_AUTHPRIV | LOG_NOTICE) + ">" + stamp + " " + kIdentifier + "[" +
                              std::to_string(::getpid()) + "]: " + escaped_line(message);
  return send_datagram(socket, payload, error);
}

bool system_log_listens(const std::filesystem::path& socket, std::string& error) {
  const int fd = connect_datagram(socket);
  if (fd < 0) {
    error = socket.string() + ": " + std::strerror(errno);
    return false;
  }
  ::close(fd);
  return true;
}

}  // namespace host::audit
