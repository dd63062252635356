#pragma once
// An output file that appears under its name only when it is complete: the
// bytes go to a temporary file in the same directory (so the rename stays on
// one file system and is atomic), which commit() renames over the target.
// Destroyed without commit(), it removes the temporary file and leaves any
// existing target untouched.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace host::report {

class AtomicFile {
 public:
  // Throws ReportError. Messages name `shown` when given (a file that is
  // written in a staging folder first), else the target.
  explicit AtomicFile(std::filesystem::path target, std::filesystem::path shown = {});
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& temp_path() const { return temp_; }

  void write(std::string_view bytes);
  // Drops what was written, to write the file again from its start.
  void rewind();
  // For writers that open the file by name themselves (PDF, XLSX): closes our
  // handle; the writer then fills temp_path().
  void release_handle();
  void commit();
  // commit(), except that an existing target is never replaced: returns
  // false, and writes nothing under the target's name, when a file of that
  // name is there (made by another process in the meantime, say). The
  // bytes stay in the temporary file, which the destructor removes.
  [[nodiscard]] bool commit_unless_exists();

  // "Não foi possível gravar o arquivo '<target>': <reason>."
  [[noreturn]] void fail(const std::string& reason) const;

 private:
  // Flushes, syncs and closes what was written; the temporary file stays.
  void close_synced();

  std::filesystem::path target_;
  std::filesystem::path shown_;
  std::filesystem::path temp_;
  std::FILE* stream_{nullptr};
  std::uint64_t written_{0};      // bytes write() has taken
  std::uint64_t handed_down_{0};  // of them, already sent on to the disk
  bool committed_{false};
};

}  // namespace host::report
