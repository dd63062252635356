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

// Differences as the unsigned numbers they are: rows only grow from page
// to page and groups open at or before their page's row, so they are
// small, and any other value still comes back as it went in.
std::uint64_t minus(std::int64_t a, std::int64_t b) {
  return static_cast<std::uint64_t>(a) - static_cast<std::uint64_t>(b);
}
std::int64_t plus(std::int64_t a, std::uint64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) + b);
}
std::int64_t back(std::int64_t a, std::uint64_t b) {
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) - b);
}

}  // namespace

void PageStarts::push_back(const PagePosition& position) {
  // Ten bytes at most a number; the marks count bytes in 32 bits, more
  // than any report's pages take.
  if (bytes_.size() + 10 * (position.groups.size() + 3) > std::numeric_limits<std::uint32_t>::max()) {
    throw ReportError("O relatório tem páginas demais para ser paginado.");
  }
  // A marked page's row is its own, so a page is found from its mark on.
  const bool marked = size_ % kPagesPerMark == 0;
  if (marked) marks_.push_back(static_cast<std::uint32_t>(bytes_.size()));
  put_varint(bytes_, minus(position.row, marked ? 0 : last_row_));
  put_varint(bytes_, position.event);
  put_varint(bytes_, position.groups.size());
  for (const auto first : position.groups) put_varint(bytes_, minus(position.row, first));
  last_row_ = position.row;
  ++size_;
}

PagePosition PageStarts::at(std::size_t page) const {
  const unsigned char* from = bytes_.data() + marks_[page / kPagesPerMark];
  PagePosition position;
  for (std::size_t i = page / kPagesPerMark * kPagesPerMark;; ++i) {
    position.row = plus(i % kPagesPerMark == 0 ? 0 : position.row, get_varint(from));
    position.event = static_cast<std::uint32_t>(get_varint(from));
    const auto count = get_varint(from);
    if (i == page) {
      position.groups.reserve(count);
      for (std::uint64_t g = 0; g < count; ++g) position.groups.push_back(back(position.row, get_varint(from)));
      return position;
    }
    for (std::uint64_t g = 0; g < count; ++g) get_varint(from);
  }
}

}  // namespace host::report::detail
