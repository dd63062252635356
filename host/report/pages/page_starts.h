#pragma once
// Where each page of a document begins, sixteen bytes a page: the groups
// open at a page's start are kept once for all the pages that share them
// (a ward's pages, a patient's), where a list of positions held an
// allocation of its own for every page.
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
    std::uint32_t groups;  // into groups_: the count, then the groups' first rows
  };
  std::vector<Entry> entries_;
  std::vector<std::int64_t> groups_;
};

}  // namespace host::report::detail
