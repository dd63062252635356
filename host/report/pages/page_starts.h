#pragma once
// Where each page of a document begins, in about ten bytes a page: each
// page's row as its distance from the page before, its event, and the
// groups open at its start as their distances back from its row, all as
// variable-length numbers, with the place of every sixteenth page kept
// to find any page quickly. A list of positions held a vector of its own
// for every page.
#include <cstdint>
#include <vector>

#include "host/report/engine/report_run.h"

namespace host::report::detail {

class PageStarts {
 public:
  void push_back(const PagePosition& position);
  PagePosition at(std::size_t page) const;  // from 0
  std::size_t size() const { return size_; }

 private:
  static constexpr std::size_t kPagesPerMark = 16;
  std::vector<unsigned char> bytes_;
  std::vector<std::uint32_t> marks_;  // where pages 0, 16, 32 ... begin in bytes_
  std::int64_t last_row_{0};
  std::size_t size_{0};
};

}  // namespace host::report::detail
