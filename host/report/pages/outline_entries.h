#pragma once
// A PDF's outline entries as the pages bring them (level, title, page),
// read back in order when the outline is written. A long map has one a
// patient, hundreds of thousands: past a few, they go to a file of the
// run's own private folder (unlinked once open), so what the writer holds
// does not grow with the report.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace host::report {
class ScratchDirectory;
}

namespace host::report::detail {

class OutlineEntries {
 public:
  // `folder`: where the file's private folder is made (the system's
  // temporary folder when empty).
  explicit OutlineEntries(std::filesystem::path folder = {});
  ~OutlineEntries();
  OutlineEntries(const OutlineEntries&) = delete;
  OutlineEntries& operator=(const OutlineEntries&) = delete;

  void add(std::size_t level, std::string_view title, std::size_t page);
  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // Each entry in the order added. Throws ReportError where the file can
  // not be written or read back.
  void read(const std::function<void(std::size_t level, std::string_view title, std::size_t page)>& each);

 private:
  void spill();
  [[noreturn]] void fail(int error) const;

  std::filesystem::path parent_;
  std::unique_ptr<ScratchDirectory> folder_;
  int fd_{-1};
  std::uint64_t written_{0};
  std::string pending_;
  std::size_t count_{0};
};

}  // namespace host::report::detail
