#pragma once
// Where each page of a document begins, in a few bytes more than sixteen a
// page: the groups open at a page's start are kept as their distances back
// from the page's row, a byte or two each, where a list of positions held
// an allocation of its own for every page.
#include <cstdint>
#include <vector>

#include "host/report/engine/report_run.h"

namespace host::report::detail {

class PageStarts {
 public:
  void push_back(const PagePosition& position);
  PagePosition at(std::size_t page) const;  // from 0
  std::size_t size() const { return entries_.size(); }

 private:
  struct Entry {
    std::int64_t row;
    std::uint32_t event;
    std::uint32_t groups;  // into groups_: their count, then each group's distance back from `row`
  };
  std::vector<Entry> entries_;
  std::vector<unsigned char> groups_;
};

}  // namespace host::report::detail
