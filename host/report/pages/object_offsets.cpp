/*
 * Packs offsets into one flat array, object n at byte (n - 1) * 5. set() and at() do not check the
 * number, so it must be one that add() returned.
 */
#include "host/report/pages/object_offsets.h"

#include "host/report/engine/report_error.h"

namespace host::report::detail {

int ObjectOffsets::add() {
  bytes_.resize(bytes_.size() + kBytes, 0);
  return static_cast<int>(size());
}

void ObjectOffsets::set(int object, std::uint64_t offset) {
  if (offset >= kLimit) throw ReportError("O PDF passaria de 1 TiB e não pode ser gravado.");
  auto* at = bytes_.data() + static_cast<std::size_t>(object - 1) * kBytes;
  // Lowest byte first, 0x1234 as 34 12 00 00 00; at() has to shift the same way.
  for (std::size_t i = 0; i < kBytes; ++i) at[i] = static_cast<unsigned char>(offset >> (8 * i) & 0xff);
}

std::uint64_t ObjectOffsets::at(int object) const {
  const auto* from = bytes_.data() + static_cast<std::size_t>(object - 1) * kBytes;
  std::uint64_t offset = 0;
  for (std::size_t i = 0; i < kBytes; ++i) offset |= std::uint64_t{from[i]} << (8 * i);
  return offset;
}

}  // namespace host::report::detail
