// Where a record goes and what happens when it can not go there: the
// journal's socket, syslog's where no journal listens, and the file, each
// played by a socket or a folder of the test's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>

#include "host/audit/audit_log.h"
#include "read_file.h"
#include "system_log_stub.h"
#include "temp_folder.h"

namespace {

using test_support::read_file;

namespace fs = std::filesystem;
using test_system_log::SystemLogStub;

class Scratch {
 public:
  Scratch() { path_ = test_support::make_temp_folder("vmq-audit-"); }
  ~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
    host::audit::configure({});
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

host::audit::Record sample_record() {
  host::audit::Record record;
  record.action = "print";
  record.operator_code = "NUTRI";
  record.login = "nutri";
  record.user = "enfermaria";
  record.branch = "0001";
  record.destination = "printer:Cozinha";
  record.format = "printer";
  record.rows = 12;
  record.result = "done";
  return record;
}

// The journal's native datagram as its fields; a value sent in the binary
// form (it holds a line end) read back whole.
std::map<std::string, std::string> journal_fields(const std::string& datagram) {
  std::map<std::string, std::string> fields;
  std::size_t at = 0;
  while (at < datagram.size()) {
    const auto end = datagram.find('\n', at);
    const std::string line = datagram.substr(at, end - at);
    if (const auto equals = line.find('='); equals != std::string::npos) {
      fields[line.substr(0, equals)] = line.substr(equals + 1);
      at = end + 1;
      continue;
    }
    std::uint64_t size = 0;
    for (int byte = 7; byte >= 0; --byte) size = (size << 8) | static_cast<unsigned char>(datagram[end + 1 + byte]);
    fields[line] = datagram.substr(end + 9, size);
    at = end + 9 + size + 1;
  }
  return fields;
}

// What a journal that died leaves: its socket's file, with nobody on it.
void leave_dead_socket(const fs::path& path) {
  fs::create_directories(path.parent_path());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
  ::close(fd);
}

TEST(AuditSinks, TheJournalTakesTheRecordWithWhoAndWhereAsFields) {
  Scratch scratch;
  const auto journal = scratch.path() / "journal.socket";
  const auto syslog = scratch.path() / "log";
  SystemLogStub journal_log(journal);
  SystemLogStub syslog_log(syslog);
  host::audit::configure({{}, journal, syslog});
  auto record = sample_record();
  record.message = "primeira linha\nsegunda linha";
  host::audit::write_record(record);

  const auto fields = journal_fields(journal_log.wait_for(1).at(0));
  EXPECT_EQ(fields.at("SYSLOG_IDENTIFIER"), "vmq35000");
  EXPECT_EQ(fields.at("VMQ_OPERATOR"), "NUTRI");
  EXPECT_EQ(fields.at("VMQ_LOGIN"), "nutri");
  EXPECT_EQ(fields.at("VMQ_USER"), "enfermaria");
  EXPECT_EQ(fields.at("VMQ_DESTINATION"), "printer:Cozinha");
  EXPECT_EQ(fields.at("VMQ_ROWS"), "12");
  EXPECT_EQ(fields.at("VMQ_MESSAGE"), "primeira linha\nsegunda linha");
  EXPECT_NE(fields.at("MESSAGE").find("print done: operator NUTRI"), std::string::npos) << fields.at("MESSAGE");
  EXPECT_TRUE(syslog_log.datagrams().empty());
}

// A machine without journald: the record goes to syslog; with neither, the
// output is refused before it starts and the record is not lost in silence.
TEST(AuditSinks, SyslogTakesTheRecordWhereNoJournalListensAndNeitherRefuses) {
  struct Case {
    const char* what;
    bool journal_socket_file;  // a socket file nobody listens on
    bool syslog_listens;
  };
  const Case cases[] = {
      {"no journal socket", false, true},
      {"a journal socket nobody reads", true, true},
      {"no log at all", false, false},
      {"a dead journal and no syslog", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    const auto journal = scratch.path() / "run" / "systemd" / "journal" / "socket";
    const auto syslog = scratch.path() / "dev" / "log";
    if (c.journal_socket_file) leave_dead_socket(journal);
    std::optional<SystemLogStub> syslog_log;
    if (c.syslog_listens) syslog_log.emplace(syslog);
    const auto file = scratch.path() / "outputs.jsonl";
    host::audit::configure({file, journal, syslog});
    if (!c.syslog_listens) {
      try {
        host::audit::check_writable();
        ADD_FAILURE() << "an output with no log to take its record was let start";
      } catch (const host::audit::AuditError& error) {
        EXPECT_NE(std::string(error.what()).find("Nada foi gerado."), std::string::npos) << error.what();
      }
      EXPECT_THROW(host::audit::write_record(sample_record()), host::audit::AuditError);
      // The file does not hold a record the system's log refused.
      EXPECT_EQ(read_file(file), "");
      continue;
    }
    EXPECT_NO_THROW(host::audit::check_writable());
    host::audit::write_record(sample_record());
    const auto line = syslog_log->wait_for(1).at(0);
    // authpriv.notice, the identifier and the pid, as syslog(3) writes it.
    EXPECT_TRUE(line.starts_with("<85>")) << line;
    EXPECT_NE(line.find(" vmq35000[" + std::to_string(::getpid()) + "]: print done: operator NUTRI"), std::string::npos)
        << line;
  }
}

// Every user of the program appends to one file: the first one's umask
// must not lock the others out.
TEST(AuditFile, AFileMadeForTheRecordsIsGroupWritableWhateverTheUmask) {
  Scratch scratch;
  const auto file = scratch.path() / "outputs.jsonl";
  host::audit::configure({file, {}, {}});
  const mode_t old = ::umask(077);
  host::audit::write_record(sample_record());
  ::umask(old);
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0660u);
  // A file the site made keeps the mode the site gave it.
  ASSERT_EQ(::chmod(file.c_str(), 0620), 0);
  host::audit::write_record(sample_record());
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0620u);
}

// Whoever can write the folder could put something else where the file
// goes: a link to another file, a FIFO that would hang the run, a folder.
// None takes a record, and the output is refused.
TEST(AuditFile, OnlyARegularFileTakesRecords) {
  struct Case {
    const char* what;
    std::function<void(const fs::path& file, const fs::path& elsewhere)> make;
  };
  const Case cases[] = {
      {"a link to another file",
       [](const fs::path& file, const fs::path& elsewhere) {
         std::ofstream(elsewhere) << "alheio\n";
         fs::create_symlink(elsewhere, file);
       }},
      {"a FIFO nobody reads",
       [](const fs::path& file, const fs::path&) { ASSERT_EQ(::mkfifo(file.c_str(), 0660), 0); }},
      {"a folder", [](const fs::path& file, const fs::path&) { fs::create_directory(file); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch scratch;
    const auto file = scratch.path() / "outputs.jsonl";
    const auto elsewhere = scratch.path() / "elsewhere.txt";
    c.make(file, elsewhere);
    host::audit::configure({file, {}, {}});
    EXPECT_THROW(host::audit::check_writable(), host::audit::AuditError);
    try {
      host::audit::write_record(sample_record());
      ADD_FAILURE() << "the record was taken";
    } catch (const host::audit::AuditError& error) {
      EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
    }
    if (fs::exists(elsewhere)) {
      EXPECT_EQ(read_file(elsewhere), "alheio\n");
    }
  }
}

// A disk that fills in the middle of a line: the part written is cut off,
// so the file holds whole records only and the next one starts a line of
// its own. The file size limit stands in for the full disk, in a child
// process so the limit stays there.
TEST(AuditFile, ARecordCutShortLeavesNoFragment) {
  Scratch scratch;
  const auto file = scratch.path() / "outputs.jsonl";
  host::audit::configure({file, {}, {}});
  host::audit::write_record(sample_record());
  const std::string before = read_file(file);

  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{static_cast<rlim_t>(before.size() + 10), RLIM_INFINITY};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    try {
      host::audit::write_record(sample_record());
    } catch (const host::audit::AuditError&) {
      std::_Exit(0);
    }
    std::_Exit(1);  // a record cut short was taken as written
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the short write was reported as success";
  EXPECT_EQ(read_file(file), before);

  host::audit::write_record(sample_record());
  const std::string after = read_file(file);
  EXPECT_EQ(after.substr(0, before.size()), before);
  EXPECT_EQ(after.find('\n', before.size()), after.size() - 1);
  EXPECT_EQ(after[before.size()], '{');
}

}  // namespace
