#pragma once
// Rows copied out of the driver's buffer, so another thread can format them
// while the statement steps on: only the cells an output reads, a number
// the driver holds as a number, every text in one buffer. Filling a batch
// again reuses its buffers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/report/engine/row_spool.h"

namespace host::report {

class RowBatch {
 public:
  // What an output reads of a result column.
  enum class Use : std::uint8_t {
    None,
    Number,  // only as a number: a number stays one; its text() is the shortest form
    Text,    // as a text too: the cell's text is copied whatever it holds
  };

  RowBatch() = default;
  // `uses`: what is read of each result column, by its index.
  explicit RowBatch(const std::vector<Use>& uses);

  void add(const RowCells& row, std::int64_t index);
  void clear();
  std::size_t rows() const { return indexes_.size(); }
  // The bytes of text held, to keep a batch small.
  std::size_t text_bytes() const { return text_.size(); }

  class Row;
  Row row(std::size_t row) const;

 private:
  // A copied cell in 8 bytes, its kind beside it in one: a batch is written
  // by one thread and read by another, so the fewer bytes the better.
  union Cell {
    double number;
    struct {
      std::uint32_t begin, size;
    } text;
  };
  using Kind = db::CellValue::Kind;
  // Where the copied cell of a result column is; -1 when it is not copied.
  std::ptrdiff_t place(std::size_t row, int column) const {
    if (column < 0 || static_cast<std::size_t>(column) >= slots_.size() || slots_[static_cast<std::size_t>(column)] < 0)
      return -1;
    return static_cast<std::ptrdiff_t>(row * columns_.size() +
                                       static_cast<std::size_t>(slots_[static_cast<std::size_t>(column)]));
  }

  std::vector<int> columns_;           // the result columns copied, in order
  std::vector<std::uint8_t> as_text_;  // of each copied column: Use::Text
  std::vector<int> slots_;             // result column -> its place in columns_, or -1
  std::vector<db::CellValue> read_;    // scratch of add()
  std::vector<Cell> cells_;            // columns_.size() a row
  std::vector<Kind> kinds_;            // of each cell
  std::string text_;
  std::vector<std::int64_t> indexes_;  // each row's number in the result
};

// A batch's row; a column the batch did not copy reads as null.
class RowBatch::Row final : public RowCells {
 public:
  bool is_null(int column) const override { return value(column).kind == db::CellValue::Kind::Null; }
  std::string_view text(int column) const override;
  db::CellValue value(int column) const override;
  std::int64_t index() const { return batch_->indexes_[row_]; }

 private:
  friend class RowBatch;
  Row(const RowBatch& batch, std::size_t row) : batch_(&batch), row_(row) {}

  const RowBatch* batch_;
  std::size_t row_;
  mutable std::vector<std::string> number_texts_;  // a view per column, valid while the row lives
};

}  // namespace host::report
