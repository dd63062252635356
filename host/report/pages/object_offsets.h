#pragma once
// Where each object of a PDF begins, for the cross-reference table: five
// bytes an object in place of eight (a report of 10 million rows has a few
// hundred thousand pages, two objects each), enough for a file of a
// terabyte. Objects are numbered from 1; an object not yet written is at 0.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace host::report::detail {

class ObjectOffsets {
 public:
  static constexpr std::uint64_t kLimit = std::uint64_t{1} << 40;

  // A new object, at 0 until set; returns its number.
  int add();
  // Throws ReportError for an offset past kLimit.
  void set(int object, std::uint64_t offset);
  std::uint64_t at(int object) const;
  std::size_t size() const { return bytes_.size() / kBytes; }
  // Room for `objects` in all, so the array never holds twice what it needs.
  void reserve(std::size_t objects) { bytes_.reserve(objects * kBytes); }

 private:
  static constexpr std::size_t kBytes = 5;
  std::vector<unsigned char> bytes_;
};

}  // namespace host::report::detail
