#include "host/audit/journal_sink.h"

#include <dlfcn.h>
#include <sys/uio.h>
#include <syslog.h>

#include <systemd/sd-journal.h>

namespace host::audit {

namespace {

constexpr const char* kIdentifier = "vmq35000";

// libsystemd, opened on first use; none where the machine has no systemd.
decltype(&sd_journal_sendv) journal_sendv() {
  static const auto function = []() -> decltype(&sd_journal_sendv) {
    void* library = ::dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    // dlsym hands out functions as void*; POSIX guarantees the round trip.
    return reinterpret_cast<decltype(&sd_journal_sendv)>(::dlsym(library, "sd_journal_sendv"));
  }();
  return function;
}

}  // namespace

void send_to_system_log(const std::vector<std::pair<std::string, std::string>>& fields, const std::string& message) {
  if (const auto sendv = journal_sendv()) {
    std::vector<std::string> lines{"MESSAGE=" + message, std::string("SYSLOG_IDENTIFIER=") + kIdentifier,
                                   "PRIORITY=" + std::to_string(LOG_NOTICE)};
    for (const auto& [name, value] : fields) lines.push_back(name + "=" + value);
    std::vector<iovec> parts;
    parts.reserve(lines.size());
    for (auto& line : lines) parts.push_back({line.data(), line.size()});
    // Fails where no journal runs (no socket): syslog takes the line then.
    if (sendv(parts.data(), static_cast<int>(parts.size())) >= 0) return;
  }
  // One line each: a typed code can not start a record of its own.
  std::string line;
  for (const char c : message) {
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
  ::openlog(kIdentifier, LOG_PID, LOG_AUTHPRIV);
  ::syslog(LOG_NOTICE, "%s", line.c_str());
  ::closelog();
}

}  // namespace host::audit
