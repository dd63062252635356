#include "host/vcl/search_rows.h"

#include <algorithm>
#include <utility>

namespace vcl {

SearchRows::SearchRows(SharedCells cells, std::vector<std::size_t> columns) {
  if (cells.cell_ends.size() != cells.rows * cells.columns ||
      (!cells.cell_ends.empty() && cells.cell_ends.back() > cells.text.size())) {
    throw std::invalid_argument("search rows: the cells do not hold " + std::to_string(cells.rows) + " rows of " +
                                std::to_string(cells.columns) + " cells");
  }
  for (const std::size_t column : columns) {
    if (column >= cells.columns) {
      throw std::invalid_argument("search rows: no column " + std::to_string(column) + " among " +
                                  std::to_string(cells.columns));
    }
  }
  shown_ = std::make_shared<const Shown>(Shown{std::move(cells), std::move(columns)});
}

std::size_t SearchRows::size() const {
  if (shown_) return shown_->cells.rows;
  return block_ ? block_->row_ends.size() : 0;
}

SearchRows::Row SearchRows::operator[](std::size_t row) const {
  if (shown_) {
    const SharedCells& cells = shown_->cells;
    return Row(cells.text.data(), cells.cell_ends.data(), row * cells.columns, shown_->columns.data(),
               shown_->columns.size());
  }
  const std::size_t first = row == 0 ? 0 : block_->row_ends[row - 1];
  return Row(block_->text.data(), block_->cell_ends.data(), first, nullptr, block_->row_ends[row] - first);
}

SearchRows::Row SearchRows::at(std::size_t row) const {
  if (row >= size()) throw std::out_of_range("search rows: no row " + std::to_string(row));
  return (*this)[row];
}

SearchRows::Block& SearchRows::own() {
  if (shown_) {
    // The shared cells never change: the rows they show become a block of
    // their own first.
    auto block = std::make_shared<Block>();
    const std::size_t rows = size();
    block->row_ends.reserve(rows);
    block->cell_ends.reserve(rows * shown_->columns.size());
    for (const Row row : *this) {
      for (const std::string_view cell : row) {
        block->text += cell;
        block->cell_ends.push_back(block->text.size());
      }
      block->row_ends.push_back(block->cell_ends.size());
    }
    shown_.reset();
    block_ = std::move(block);
  } else if (!block_) {
    block_ = std::make_shared<Block>();
  } else if (block_.use_count() > 1) {
    block_ = std::make_shared<Block>(*block_);
  }
  return *block_;
}

void SearchRows::reserve(std::size_t rows, std::size_t cells, std::size_t bytes) {
  Block& block = own();
  block.row_ends.reserve(rows);
  block.cell_ends.reserve(cells);
  block.text.reserve(bytes);
}

void SearchRows::push_back(std::span<const std::string_view> cells) {
  Block& block = own();
  std::size_t bytes = 0;
  for (std::string_view cell : cells) bytes += cell.size();
  if (block.text.capacity() - block.text.size() < bytes) make_room(block, bytes);
  for (std::string_view cell : cells) {
    block.text += cell;
    block.cell_ends.push_back(block.text.size());
  }
  block.row_ends.push_back(block.cell_ends.size());
}

// The caller reserves room for the rows it will add but seldom knows their
// text: when the text outgrows its room, room is made for the rows still
// to come at the average length so far, with a margin, instead of doubling
// (each doubling a copy into fresh memory, for a long list most of what
// building it cost).
void SearchRows::make_room(Block& block, std::size_t bytes) {
  const std::size_t rows_with_this = block.row_ends.size() + 1;
  const std::size_t expected_rows = std::max(block.row_ends.capacity(), rows_with_this);
  const std::size_t text_with_this = block.text.size() + bytes;
  const std::size_t per_row = text_with_this / rows_with_this + 1;
  const std::size_t estimate = text_with_this + per_row * (expected_rows - rows_with_this) / 8 * 9;
  block.text.reserve(std::max(estimate, text_with_this));
}

void SearchRows::push_back(const std::vector<std::string>& cells) {
  std::vector<std::string_view> views(cells.begin(), cells.end());
  push_back(std::span<const std::string_view>(views));
}

bool operator==(const SearchRows& a, const SearchRows& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t r = 0; r < a.size(); ++r) {
    if (!std::ranges::equal(a[r], b[r])) return false;
  }
  return true;
}

}  // namespace vcl
