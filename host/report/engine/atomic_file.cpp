#include "host/report/engine/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "host/report/engine/report_error.h"
#include "host/report/engine/system_error_text.h"

namespace host::report {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;

std::string errno_text(int error) { return system_error_text(error); }

// The umask is process-wide, and umask() can only read it by setting it:
// done while other threads create files, theirs would get the wrong mode.
// The kernel shows it in /proc/self/status; where that is not mounted, the
// mask as it was when this library was loaded, before any worker started.
const mode_t kMaskAtLoad = [] {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}();

mode_t current_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (!line.starts_with("Umask:")) continue;
    try {
      return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8)) & 0777;
    } catch (const std::exception&) {
      break;
    }
  }
  return kMaskAtLoad;
}

mode_t file_mode_for(const std::filesystem::path& target) {
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode)) return existing.st_mode & 07777;
  return 0666 & ~current_umask();
}

}  // namespace

AtomicFile::AtomicFile(std::filesystem::path target, std::filesystem::path shown)
    : target_(std::move(target)), shown_(shown.empty() ? target_ : std::move(shown)) {
  if (target_.filename().empty()) fail("o nome do arquivo está vazio");
  auto directory = target_.parent_path();
  if (directory.empty()) directory = ".";
  // A short name of its own: the target's name may already be as long as
  // the file system allows.
  std::string pattern = (directory / ".vmq-report-XXXXXX").string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = ::mkstemp(name.data());
  if (fd < 0) fail(errno_text(errno));
  temp_ = name.data();
  // mkstemp gives 0600. A file being replaced keeps its mode; a new one
  // gets what the user's umask allows, as any program's new file does.
  ::fchmod(fd, file_mode_for(target_));
  stream_ = ::fdopen(fd, "wb");
  if (stream_ == nullptr) {
    const int error = errno;
    ::close(fd);
    std::error_code ignored;
    std::filesystem::remove(temp_, ignored);
    fail(errno_text(error));
  }
  std::setvbuf(stream_, nullptr, _IOFBF, kBufferSize);
}

AtomicFile::~AtomicFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  if (!committed_) {
    std::error_code ignored;
    std::filesystem::remove(temp_, ignored);
  }
}

void AtomicFile::fail(const std::string& reason) const {
  throw ReportError("Não foi possível gravar o arquivo '" + shown_.string() + "': " + reason + ".");
}

void AtomicFile::write(std::string_view bytes) {
  if (stream_ == nullptr) fail("o arquivo já foi fechado");
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream_) != bytes.size()) fail(errno_text(errno));
  written_ += bytes.size();
  // A large file's pages start for the disk while it is written, so the
  // fsync at commit waits only for the last of them.
  constexpr std::uint64_t kHandDownEvery = 8 << 20;
  if (written_ - handed_down_ >= kHandDownEvery) {
    if (std::fflush(stream_) != 0) fail(errno_text(errno));
    ::sync_file_range(::fileno(stream_), static_cast<off_t>(handed_down_), static_cast<off_t>(written_ - handed_down_),
                      SYNC_FILE_RANGE_WRITE);
    handed_down_ = written_;
  }
}

void AtomicFile::rewind() {
  if (stream_ == nullptr) fail("o arquivo já foi fechado");
  if (std::fflush(stream_) != 0 || ::ftruncate(::fileno(stream_), 0) != 0 || std::fseek(stream_, 0, SEEK_SET) != 0) {
    fail(errno_text(errno));
  }
  written_ = handed_down_ = 0;
}

void AtomicFile::release_handle() {
  if (stream_ == nullptr) return;
  const int result = std::fclose(stream_);
  stream_ = nullptr;
  if (result != 0) fail(errno_text(errno));
}

void AtomicFile::close_synced() {
  if (stream_ == nullptr) return;
  if (std::fflush(stream_) != 0 || ::fsync(::fileno(stream_)) != 0) fail(errno_text(errno));
  release_handle();
}

void AtomicFile::commit() {
  close_synced();
  std::error_code error;
  std::filesystem::rename(temp_, target_, error);
  if (error) fail(error.message());
  committed_ = true;
}

bool AtomicFile::commit_unless_exists() {
  close_synced();
  // The check and the rename are one step, so two writers racing for one
  // name cannot both win. File systems without RENAME_NOREPLACE get a hard
  // link, which fails on an existing name just the same.
  if (::renameat2(AT_FDCWD, temp_.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0) {
    committed_ = true;
    return true;
  }
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) fail(errno_text(errno));
  if (::link(temp_.c_str(), target_.c_str()) != 0) {
    if (errno == EEXIST) return false;
    fail(errno_text(errno));
  }
  committed_ = true;
  ::unlink(temp_.c_str());
  return true;
}

}  // namespace host::report
