#pragma once
// An output file that appears under its name only once it is complete: it
// is written to a temporary file in the target's folder (so the rename stays
// on one file system) and renamed over the target by commit(). Until then
// the target keeps what it held; an abandoned temporary file is removed.
#include <filesystem>

namespace vmq::data {

class PendingFile {
 public:
  explicit PendingFile(std::filesystem::path target);
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile();

  const std::filesystem::path& temporary_path() const { return temporary_; }
  const std::filesystem::path& target() const { return target_; }
  void commit();

 private:
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  bool committed_{false};
};

}  // namespace vmq::data
