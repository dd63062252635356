/*
 * Cells lie row by row, so with 3 columns row 2, column 1 is index 7, its text between ends 6 and
 * 7.
 */
#include "host/db/row_store.h"

namespace host::db {

std::optional<std::string_view> RowStore::cell(std::size_t row, std::size_t column) const {
  const std::size_t index = row * columns_ + column;
  if ((nulls_[index / 64] >> (index % 64)) & 1U) return std::nullopt;
  const std::size_t begin = index == 0 ? 0 : cell_ends_[index - 1];
  return std::string_view(text_).substr(begin, cell_ends_[index] - begin);
}

}  // namespace host::db
