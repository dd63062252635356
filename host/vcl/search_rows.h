#pragma once
// The rows of a search dialog as one block of text: every cell's text in a
// single buffer, found by its end offset. A list of a hundred thousand
// services is then three allocations, not two hundred thousand, and a copy
// of the rows (a front-end keeping what it showed) shares the block until
// one of the copies is changed.
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

namespace search_rows_detail {

// Positions 0..n of a source that gives the item at a position.
template <class Source, class Value>
class Cursor {
 public:
  using value_type = Value;
  using difference_type = std::ptrdiff_t;
  Cursor() = default;
  Cursor(const Source* source, std::size_t at) : source_(source), at_(at) {}
  Value operator*() const { return source_->item(at_); }
  Cursor& operator++() {
    ++at_;
    return *this;
  }
  Cursor operator++(int) {
    Cursor before = *this;
    ++at_;
    return before;
  }
  bool operator==(const Cursor& other) const { return at_ == other.at_; }

 private:
  const Source* source_{nullptr};
  std::size_t at_{0};
};

}  // namespace search_rows_detail

class SearchRows {
  struct Block {
    std::string text;
    std::vector<std::size_t> cell_ends;  // offset in text just past each cell
    std::vector<std::size_t> row_ends;   // index in cell_ends just past each row's last cell

    std::string_view item(std::size_t cell) const {
      const std::size_t begin = cell == 0 ? 0 : cell_ends[cell - 1];
      return std::string_view(text).substr(begin, cell_ends[cell] - begin);
    }
  };

 public:
  // One row's cells, valid while the rows it came from are unchanged.
  class Row {
   public:
    using Iterator = search_rows_detail::Cursor<Block, std::string_view>;

    Row(const Block* block, std::size_t first, std::size_t end) : block_(block), first_(first), end_(end) {}
    std::size_t size() const { return end_ - first_; }
    bool empty() const { return size() == 0; }
    std::string_view operator[](std::size_t column) const { return block_->item(first_ + column); }
    std::string_view at(std::size_t column) const {
      if (column >= size()) throw std::out_of_range("search row: no column " + std::to_string(column));
      return (*this)[column];
    }
    Iterator begin() const { return {block_, first_}; }
    Iterator end() const { return {block_, end_}; }

   private:
    const Block* block_;
    std::size_t first_;
    std::size_t end_;
  };

  using Iterator = search_rows_detail::Cursor<SearchRows, Row>;

  std::size_t size() const { return block_ ? block_->row_ends.size() : 0; }
  bool empty() const { return size() == 0; }
  Row operator[](std::size_t row) const {
    const std::size_t first = row == 0 ? 0 : block_->row_ends[row - 1];
    return Row(block_.get(), first, block_->row_ends[row]);
  }
  Row at(std::size_t row) const;
  Row item(std::size_t row) const { return (*this)[row]; }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size()}; }

  // Room for `rows` rows of `cells` cells in all holding `bytes` of text.
  void reserve(std::size_t rows, std::size_t cells, std::size_t bytes);
  void push_back(std::span<const std::string_view> cells);
  void push_back(std::initializer_list<std::string_view> cells) { push_back(std::span(cells.begin(), cells.size())); }
  void push_back(const std::vector<std::string>& cells);

  friend bool operator==(const SearchRows& a, const SearchRows& b);

 private:
  // The block, made this object's own before a change.
  Block& own();
  static void make_room(Block& block, std::size_t bytes);

  std::shared_ptr<Block> block_;
};

}  // namespace vcl
