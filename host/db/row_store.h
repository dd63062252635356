#pragma once
// A data set's rows as compact text: every cell's text in one buffer, found
// by its end offset, and nulls as one bit a cell. Reading a lookup of a
// hundred thousand rows then costs a few growing buffers instead of an
// allocation per cell.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "host/db/growing_array.h"

namespace host::db {

class RowStore {
 public:
  RowStore() = default;
  explicit RowStore(std::size_t columns) : columns_(columns) {}

  std::size_t column_count() const { return columns_; }
  std::size_t row_count() const { return columns_ == 0 ? rows_without_columns_ : cell_ends_.size() / columns_; }

  // Cells are added row by row, column_count() of them a row.
  void add_cell(std::optional<std::string_view> value) {
    const std::size_t index = cell_ends_.size();
    if (index % 64 == 0) nulls_.push_back(0);
    if (value) {
      text_.append(value->data(), value->size());
    } else {
      nulls_.back() |= std::uint64_t{1} << (index % 64);
    }
    cell_ends_.push_back(text_.size());
  }
  // A row of a result without columns.
  void add_empty_row() { ++rows_without_columns_; }

  // nullopt for a null; the view lives as long as the store is unchanged.
  std::optional<std::string_view> cell(std::size_t row, std::size_t column) const {
    const std::size_t index = row * columns_ + column;
    if ((nulls_[index / 64] >> (index % 64)) & 1U) return std::nullopt;
    const std::size_t begin = index == 0 ? 0 : cell_ends_[index - 1];
    return std::string_view(text_.data() + begin, cell_ends_[index] - begin);
  }

  // The layout itself, for a reader that shows the cells without a copy:
  // every cell's text one after the other, and the end offset of each cell
  // (a null has no text of its own).
  std::string_view text() const { return {text_.data(), text_.size()}; }
  std::span<const std::size_t> cell_ends() const { return {cell_ends_.data(), cell_ends_.size()}; }

 private:
  std::size_t columns_{0};
  std::size_t rows_without_columns_{0};
  GrowingArray<char> text_;
  GrowingArray<std::size_t> cell_ends_;
  GrowingArray<std::uint64_t> nulls_;
};

}  // namespace host::db
