#pragma once
// The rows of a search dialog as one block of text: every cell's text in a
// single buffer, found by its end offset. A list of a hundred thousand
// services is then three allocations, not two hundred thousand, and a copy
// of the rows (a front-end keeping what it showed) shares the block until
// one of the copies is changed. Rows can also show cells that another
// object already holds in that form (a data set's rows): then nothing is
// copied at all until the rows are changed.
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace vcl {

namespace search_rows_detail {

// Positions 0..n of a source that gives the item at a position; the source
// is held by pointer (a container) or by value (a row, itself a view).
template <class Source, class Value>
class Cursor {
 public:
  using value_type = Value;
  using difference_type = std::ptrdiff_t;
  Cursor() = default;
  Cursor(Source source, std::size_t at) : source_(source), at_(at) {}
  Value operator*() const {
    if constexpr (std::is_pointer_v<Source>) {
      return source_->item(at_);
    } else {
      return source_.item(at_);
    }
  }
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
  Source source_{};
  std::size_t at_{0};
};

}  // namespace search_rows_detail

// Cells held elsewhere, row by row, `columns` cells a row, each found by its
// end offset in `text` (a cell begins where the one before it ends). `owner`
// keeps them alive and unchanged for as long as rows show them.
struct SharedCells {
  std::shared_ptr<const void> owner;
  std::string_view text;
  std::span<const std::size_t> cell_ends;
  std::size_t columns{0};
  std::size_t rows{0};
};

class SearchRows {
  struct Block {
    std::string text;
    std::vector<std::size_t> cell_ends;  // offset in text just past each cell
    std::vector<std::size_t> row_ends;   // index in cell_ends just past each row's last cell
  };
  struct Shown {
    SharedCells cells;
    std::vector<std::size_t> columns;  // the cells' column of each column shown
  };

 public:
  // One row's cells, valid while the rows it came from are unchanged.
  class Row {
   public:
    using Iterator = search_rows_detail::Cursor<Row, std::string_view>;

    Row() = default;
    std::size_t size() const { return size_; }
    bool empty() const { return size() == 0; }
    std::string_view operator[](std::size_t column) const {
      const std::size_t cell = first_ + (columns_ != nullptr ? columns_[column] : column);
      const std::size_t begin = cell == 0 ? 0 : ends_[cell - 1];
      return std::string_view(text_ + begin, ends_[cell] - begin);
    }
    std::string_view at(std::size_t column) const {
      if (column >= size()) throw std::out_of_range("search row: no column " + std::to_string(column));
      return (*this)[column];
    }
    std::string_view item(std::size_t column) const { return (*this)[column]; }
    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, size_}; }

   private:
    friend class SearchRows;
    // The cells first + columns[c] (first + c without `columns`) of `ends`.
    Row(const char* text, const std::size_t* ends, std::size_t first, const std::size_t* columns, std::size_t size)
        : text_(text), ends_(ends), first_(first), columns_(columns), size_(size) {}

    const char* text_{nullptr};
    const std::size_t* ends_{nullptr};
    std::size_t first_{0};
    const std::size_t* columns_{nullptr};
    std::size_t size_{0};
  };

  using Iterator = search_rows_detail::Cursor<const SearchRows*, Row>;

  SearchRows() = default;
  // Rows showing the columns `columns` of `cells`, in that order, without a
  // copy. Throws std::invalid_argument when the cells do not hold `rows`
  // rows of `columns` cells or a column shown is not among them.
  SearchRows(SharedCells cells, std::vector<std::size_t> columns);

  std::size_t size() const;
  bool empty() const { return size() == 0; }
  Row operator[](std::size_t row) const;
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
  std::shared_ptr<const Shown> shown_;  // set instead of block_ while the rows show shared cells
};

}  // namespace vcl
