#include "host/report/pages/page_starts.h"

#include <algorithm>
#include <limits>

#include "host/report/engine/report_error.h"

namespace host::report::detail {

void PageStarts::push_back(const PagePosition& position) {
  std::uint32_t at = 0;
  const bool same_groups =
      !entries_.empty() && [&] {
        const auto last = entries_.back().groups;
        const auto count = static_cast<std::size_t>(groups_[last]);
        return count == position.groups.size() &&
               std::equal(position.groups.begin(), position.groups.end(), groups_.begin() + last + 1);
      }();
  if (same_groups) {
    at = entries_.back().groups;
  } else {
    if (groups_.size() + position.groups.size() + 1 > std::numeric_limits<std::uint32_t>::max()) {
      throw ReportError("O relatório tem páginas demais para ser paginado.");
    }
    at = static_cast<std::uint32_t>(groups_.size());
    groups_.push_back(static_cast<std::int64_t>(position.groups.size()));
    groups_.insert(groups_.end(), position.groups.begin(), position.groups.end());
  }
  entries_.push_back({position.row, position.event, at});
}

PagePosition PageStarts::at(std::size_t page) const {
  const auto& entry = entries_[page];
  const auto count = static_cast<std::size_t>(groups_[entry.groups]);
  const auto first = groups_.begin() + entry.groups + 1;
  return PagePosition{entry.row, entry.event, std::vector<std::int64_t>(first, first + static_cast<std::ptrdiff_t>(count))};
}

}  // namespace host::report::detail
