#include "host/report/pages/page_starts.h"

#include <limits>

#include "host/report/engine/report_error.h"

namespace host::report::detail {
namespace {

void put_varint(std::vector<unsigned char>& out, std::uint64_t value) {
  for (; value >= 0x80; value >>= 7) out.push_back(static_cast<unsigned char>(value | 0x80));
  out.push_back(static_cast<unsigned char>(value));
}

std::uint64_t get_varint(const unsigned char*& at) {
  std::uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = *at++;
    value |= std::uint64_t{byte & 0x7fu} << shift;
    if ((byte & 0x80) == 0) return value;
  }
}

}  // namespace

void PageStarts::push_back(const PagePosition& position) {
  // At most ten bytes a number: past the table's reach, the document has
  // more pages than any report.
  if (groups_.size() + 10 * (position.groups.size() + 1) > std::numeric_limits<std::uint32_t>::max()) {
    throw ReportError("O relatório tem páginas demais para ser paginado.");
  }
  const auto at = static_cast<std::uint32_t>(groups_.size());
  put_varint(groups_, position.groups.size());
  // A group opened at or before the page's row; the difference as the
  // unsigned number it is, whatever it is.
  for (const auto first : position.groups) {
    put_varint(groups_, static_cast<std::uint64_t>(position.row) - static_cast<std::uint64_t>(first));
  }
  entries_.push_back({position.row, position.event, at});
}

PagePosition PageStarts::at(std::size_t page) const {
  const auto& entry = entries_[page];
  const unsigned char* from = groups_.data() + entry.groups;
  PagePosition position{entry.row, entry.event, {}};
  const auto count = get_varint(from);
  position.groups.reserve(count);
  for (std::uint64_t i = 0; i < count; ++i) {
    position.groups.push_back(static_cast<std::int64_t>(static_cast<std::uint64_t>(entry.row) - get_varint(from)));
  }
  return position;
}

}  // namespace host::report::detail
