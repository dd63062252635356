/*
 * Gathers entries in memory as a 12-byte head and a title, and moves them to the end of a
 * temporary file once they reach 64 KiB. read() decodes straight from memory while there is no
 * file; otherwise it spills the rest and walks the file from its start. What is pending belongs
 * right after the file's first written_ bytes, which keeps the entries in order.
 */
#include "host/report/pages/outline_entries.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "host/report/engine/report_error.h"
#include "host/report/engine/scratch_directory.h"
#include "host/report/engine/system_error_text.h"

namespace host::report::detail {
namespace {

// Entries go to the file in pieces of about this size; a report with fewer
// keeps them here.
constexpr std::size_t kPieceBytes = 64 * 1024;
// Level, page and the title's length, four bytes each, then the title.
constexpr std::size_t kHeadBytes = 12;

void put_u32(std::string& out, std::uint32_t value) {
  char bytes[4];
  std::memcpy(bytes, &value, sizeof bytes);
  out.append(bytes, sizeof bytes);
}

// Copied rather than cast: titles of any length leave the heads unaligned.
std::uint32_t get_u32(const char* at) {
  std::uint32_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

// The whole entries at the start of `bytes`, each to `each`; how many bytes
// they took.
std::size_t take_entries(std::string_view bytes,
                         const std::function<void(std::size_t, std::string_view, std::size_t)>& each) {
  std::size_t at = 0;
  while (bytes.size() - at >= kHeadBytes) {
    const auto length = get_u32(bytes.data() + at + 8);
    // An entry cut off by the end of the bytes is left to the caller: of 30 bytes, with a first
    // title of 5 and a second of 4, the first entry takes 17, the other 13 lack 3, and 17 is
    // returned.
    if (bytes.size() - at - kHeadBytes < length) break;
    each(get_u32(bytes.data() + at), bytes.substr(at + kHeadBytes, length), get_u32(bytes.data() + at + 4));
    at += kHeadBytes + length;
  }
  return at;
}

}  // namespace

OutlineEntries::OutlineEntries(std::filesystem::path folder) : parent_(std::move(folder)) {}

OutlineEntries::~OutlineEntries() {
  if (fd_ >= 0) ::close(fd_);
}

void OutlineEntries::fail(int error) const {
  const auto where = folder_ ? folder_->path().string() : parent_.string();
  throw ReportError("Não foi possível gravar o arquivo temporário dos marcadores do PDF em '" + where +
                    "': " + system_error_text(error) + ".");
}

void OutlineEntries::add(std::size_t level, std::string_view title, std::size_t page) {
  put_u32(pending_, static_cast<std::uint32_t>(level));
  put_u32(pending_, static_cast<std::uint32_t>(page));
  put_u32(pending_, static_cast<std::uint32_t>(title.size()));
  pending_.append(title);
  ++count_;
  if (pending_.size() >= kPieceBytes) spill();
}

void OutlineEntries::spill() {
  if (pending_.empty()) return;
  if (fd_ < 0) {
    folder_ = std::make_unique<ScratchDirectory>(parent_, ".vmq-outline-");
    std::string name = (folder_->path() / "outline-XXXXXX").string();
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) fail(errno);
    // Read back through the descriptor only: unlinked, no end of the
    // process leaves the patients' names on disk.
    ::unlink(name.c_str());
  }
  // pwrite may take fewer bytes than asked, so it repeats from where it stopped; written_ moves
  // only once all are down.
  std::size_t done = 0;
  while (done < pending_.size()) {
    const auto wrote =
        ::pwrite(fd_, pending_.data() + done, pending_.size() - done, static_cast<off_t>(written_ + done));
    if (wrote < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    done += static_cast<std::size_t>(wrote);
  }
  written_ += pending_.size();
  pending_.clear();
}

// The title handed to `each` points into a buffer that changes afterwards: copy it to keep it past
// the call.
void OutlineEntries::read(const std::function<void(std::size_t, std::string_view, std::size_t)>& each) {
  if (fd_ < 0) {
    take_entries(pending_, each);
    return;
  }
  spill();
  std::string buffer;
  std::uint64_t offset = 0;
  while (offset < written_) {
    const auto kept = buffer.size();
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kPieceBytes, written_ - offset));
    buffer.resize(kept + wanted);
    const auto got = ::pread(fd_, buffer.data() + kept, wanted, static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) {
      buffer.resize(kept);
      continue;
    }
    // Zero bytes means the file is shorter than written_; without an error the loop would never
    // end.
    if (got <= 0) fail(got < 0 ? errno : EIO);
    buffer.resize(kept + static_cast<std::size_t>(got));
    offset += static_cast<std::uint64_t>(got);
    // What stays is the start of one entry, and the next piece is appended to it, so a title
    // longer than a piece gathers over several rounds.
    buffer.erase(0, take_entries(buffer, each));
  }
}

}  // namespace host::report::detail
