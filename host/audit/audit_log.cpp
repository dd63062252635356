/*
 * Sends one record to the system log and, where a file is set, appends it there as a JSON line.
 * Configure stores the settings behind a mutex; CheckWritable and Write each work on their own
 * copy, so a later Configure does not change a call under way. Write fills in a missing user and
 * address, tries the journal, then syslog, and turns to the file last. Both the journal fields and
 * the JSON line come from fields_of, which keeps their names and values alike. A sink that fails
 * ends in an AuditError.
 */
#include "host/audit/audit_log.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <utility>
#include <vector>

#include "base/ascii_text.h"
#include "base/json_quote.h"
#include "base/utc_time.h"
#include "host/audit/journal_sink.h"

namespace host::audit {

namespace {

std::mutex& settings_mutex() {
  static std::mutex mutex;
  return mutex;
}
// The caller must hold settings_mutex while it uses the reference.
Settings& settings_storage() {
  static Settings settings;
  return settings;
}

// Returns a copy, so the lock is not held during the slow socket and file work.
Settings current_settings() {
  const std::lock_guard lock(settings_mutex());
  return settings_storage();
}

// The record's fields in one order, for every sink.
std::vector<std::pair<std::string, std::string>> fields_of(const Record& record, const std::string& time,
                                                           const std::string& host) {
  // A negative row count becomes an empty value, which JsonLine writes as null and the journal
  // leaves out; a count of 0 stays "0".
  std::vector<std::pair<std::string, std::string>> fields{
      {"time", time},
      {"action", record.action},
      {"operator", record.operator_code},
      {"login", record.login},
      {"user", record.user},
      {"host", host},
      {"branch", record.branch},
      {"period", record.period},
      {"window", record.window},
      {"services", record.services},
      {"diets", record.diets},
      {"variant", record.variant},
      {"format", record.format},
      {"destination", record.destination},
      {"rows", record.rows < 0 ? std::string() : std::to_string(record.rows)},
      {"result", record.result},
      {"message", record.message}};
  // Unlike the other fields, which appear in the JSON line even when empty, this one is absent
  // when there is no address.
  if (!record.remote_address.empty()) fields.emplace_back("remote_address", record.remote_address);
  return fields;
}

[[noreturn]] void fail(const std::filesystem::path& file, const std::string& reason) {
  throw AuditError("O registro de auditoria não pôde ser gravado em '" + file.string() + "': " + reason +
                   ". Nada foi gerado.");
}
[[noreturn]] void fail(const std::filesystem::path& file, int error) { fail(file, std::strerror(error)); }

// Written by every user of the program, read by whoever keeps the records:
// a file made here is 0660 whatever the umask, the folder's group (set-gid
// folder) being the one that writes. A link is never followed (a record
// must not land in a file the link's maker chose) and anything but a
// regular file is refused.
int open_for_append(const std::filesystem::path& file) {
  // O_NONBLOCK: a FIFO put in its place fails at once instead of hanging.
  constexpr int kFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  bool made = true;
  // O_EXCL tells whether this call made the file, which decides on the fchmod below: only the
  // owner or a privileged process may change the mode.
  int fd = ::open(file.c_str(), kFlags | O_CREAT | O_EXCL, 0660);
  if (fd < 0 && errno == EEXIST) {
    made = false;
    fd = ::open(file.c_str(), kFlags);
  }
  if (fd < 0) fail(file, errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    // Kept before close, which may overwrite errno.
    const int error = errno;
    ::close(fd);
    fail(file, error);
  }
  // The open flags alone do not keep out a device, or a FIFO that already has a reader.
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    fail(file, "não é um arquivo comum");
  }
  // A umask of 022 would have left the new file at 0640, shutting the group out of writing.
  if (made && ::fchmod(fd, 0660) != 0) {
    const int error = errno;
    ::close(fd);
    fail(file, error);
  }
  return fd;
}

// One write of the whole line, so records of several processes never
// interleave; a part written (a full disk) is cut off again, so the next
// record does not glue onto a fragment; then on disk before the output
// counts as done.
void append_line(const std::filesystem::path& file, const std::string& line) {
  const int fd = open_for_append(file);
  ssize_t written = -1;
  // An interrupted write that returns -1 has written nothing, so repeating it can not double the
  // record.
  do {
    written = ::write(fd, line.data(), line.size());
  } while (written < 0 && errno == EINTR);
  int error = written < 0 ? errno : 0;
  // A short write sets no errno, so ENOSPC is reported for it. If 120 of 300 bytes went in at
  // offset 1000, the offset is now 1120 and the cut goes back to 1000.
  if (written >= 0 && static_cast<std::size_t>(written) < line.size()) {
    error = ENOSPC;
    // Cut back where the line started; should that fail too, the error
    // still stands and the output is refused.
    if (const off_t end = ::lseek(fd, 0, SEEK_CUR); end >= written && ::ftruncate(fd, end - written) != 0)
      error = errno;
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  // An earlier error is kept as the one to report. EINTR is passed over because Linux has released
  // the descriptor by then, and the data was already synced.
  if (::close(fd) != 0 && error == 0 && errno != EINTR) error = errno;
  if (error != 0) fail(file, error);
}

// With both sockets empty, CheckWritable and Write skip the system log instead of failing.
bool has_system_log(const Settings& settings) {
  return !settings.journal_socket.empty() || !settings.syslog_socket.empty();
}

[[noreturn]] void fail_system_log(const std::string& journal_error, const std::string& syslog_error) {
  // The separator appears only when both logs gave a reason; a socket that is not configured
  // leaves its reason empty.
  const std::string reasons =
      journal_error + (journal_error.empty() || syslog_error.empty() ? "" : "; ") + syslog_error;
  throw AuditError("O registro de auditoria não foi aceito nem pelo journal do sistema nem pelo syslog (" + reasons +
                   "). Nada foi gerado.");
}

}  // namespace

void Configure(Settings settings) {
  const std::lock_guard lock(settings_mutex());
  settings_storage() = std::move(settings);
}

void CheckWritable() {
  const Settings settings = current_settings();
  std::string journal_error;
  std::string syslog_error;
  // The same order as in Write: syslog is tried only when the journal is not configured or does
  // not answer.
  const bool listens =
      (!settings.journal_socket.empty() && system_log_listens(settings.journal_socket, journal_error)) ||
      (!settings.syslog_socket.empty() && system_log_listens(settings.syslog_socket, syslog_error));
  if (has_system_log(settings) && !listens) fail_system_log(journal_error, syslog_error);
  // Goes through the same open and checks as a real record, and leaves an empty file behind where
  // there was none.
  if (!settings.file.empty()) ::close(open_for_append(settings.file));
}

std::string SystemUser() {
  const uid_t uid = ::getuid();
  std::vector<char> buffer(4096);
  passwd entry{};
  passwd* found = nullptr;
  // An account without an entry returns 0 with found null, so both are tested; any failure falls
  // back to the number.
  if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
      found->pw_name != nullptr)
    return found->pw_name;
  return std::to_string(uid);
}

std::string HostName() {
  // One byte is held back from gethostname, so the name ends in a zero even when it is cut short.
  char name[256] = {};
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

std::string JsonLine(const Record& record, std::chrono::system_clock::time_point at, const std::string& host) {
  std::string line = "{";
  bool first = true;
  for (const auto& [name, value] : fields_of(record, base::utc_iso_millis(at), host)) {
    if (!first) line += ",";
    first = false;
    base::append_json_string(line, name);
    line += ":";
    // The row count goes out as a bare number or null; every other value is a quoted string.
    if (name == "rows") {
      line += value.empty() ? "null" : value;
    } else {
      base::append_json_string(line, value);
    }
  }
  return line + "}";
}

void Write(const Record& given, std::chrono::system_clock::time_point at) {
  const Settings settings = current_settings();
  const std::string host = HostName();
  Record record = given;
  if (record.user.empty()) record.user = SystemUser();
  // An address given in the record wins over the one from the settings.
  if (record.remote_address.empty()) record.remote_address = settings.remote_address;
  if (has_system_log(settings)) {
    std::vector<std::pair<std::string, std::string>> journal_fields;
    // The journal keeps its own time and host name for an entry, so these two are left out. A
    // field such as "branch" goes as VMQ_BRANCH.
    for (auto& [name, value] : fields_of(record, base::utc_iso_millis(at), host))
      if (!value.empty() && name != "host" && name != "time")
        journal_fields.emplace_back("VMQ_" + base::to_upper_ascii(name), value);
    // Syslog gets this text alone, without the separate fields, so it has to name the operator,
    // branch and destination itself. With 40 rows and no optional parts it ends in "branch 3, 40
    // rows".
    std::string message = record.action + " " + record.result + ": operator " + record.operator_code + " (login " +
                          record.login + ", user " + record.user + "), branch " + record.branch;
    if (!record.period.empty()) message += ", period " + record.period;
    if (!record.destination.empty()) message += ", to " + record.destination;
    if (!record.remote_address.empty()) message += ", from " + record.remote_address;
    if (record.rows >= 0) message += ", " + std::to_string(record.rows) + " rows";
    if (!record.message.empty()) message += ": " + record.message;
    std::string journal_error;
    std::string syslog_error;
    const bool taken =
        (!settings.journal_socket.empty() &&
         send_to_journal(settings.journal_socket, journal_fields, message, journal_error)) ||
        (!settings.syslog_socket.empty() && send_to_syslog(settings.syslog_socket, message, syslog_error));
    if (!taken) fail_system_log(journal_error, syslog_error);
  }
  // The line end is part of the same string so that it goes out in the same write. If this step
  // fails, the system log already holds the record, though the caller still gets an AuditError.
  if (!settings.file.empty()) append_line(settings.file, JsonLine(record, at, host) + "\n");
}

}  // namespace host::audit
