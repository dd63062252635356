#pragma once
// The rows of a report's main query, read once and kept in a compact file
// of the run's private folder, so the paged outputs lay pages out and paint
// them (in any order, again after a page setup change) without asking the
// database a second time.
//
// A cell is null or the driver's text of its value (the same text the
// streaming outputs format), so every layout over the spool shows exactly
// what the query gave. Values that repeat (services, diets, dates, times,
// volumes) are stored once per column in a bounded dictionary and the rows
// hold their numbers; other values are stored in the row itself.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "host/db/driver.h"
#include "host/report/engine/scratch_directory.h"

namespace host::report {

// One row's cells, whoever holds them (the driver's current row, a spooled
// row).
class RowCells {
 public:
  virtual ~RowCells() = default;
  virtual bool is_null(int column) const = 0;
  virtual std::string_view text(int column) const = 0;  // empty for null
  // Null, text, or a number as the holder keeps it (so it need not be read
  // back from its text).
  virtual db::CellValue value(int column) const {
    if (is_null(column)) return {};
    return {db::CellValue::Kind::Text, 0, text(column)};
  }
  // value() of several columns (`out` as long as `columns`).
  virtual void values(std::span<const int> columns, std::span<db::CellValue> out) const {
    for (std::size_t i = 0; i < columns.size(); ++i) out[i] = value(columns[i]);
  }
};

// The driver's current row: where a field's text enters every output, so
// its bidi controls are dropped here (field_text.h). A text without any is
// the driver's own, uncopied.
class StatementCells final : public RowCells {
 public:
  explicit StatementCells(const db::Statement& statement) : statement_(statement) {}
  bool is_null(int column) const override;
  std::string_view text(int column) const override;
  db::CellValue value(int column) const override;
  void values(std::span<const int> columns, std::span<db::CellValue> out) const override;

 private:
  // The text as shown; a copy in the column's own buffer when it held a
  // control, valid as long as the driver's row.
  std::string_view shown(int column, std::string_view text) const;

  const db::Statement& statement_;
  // One buffer a column; a deque, so a buffer made for a later column
  // never moves one an earlier view points into.
  mutable std::deque<std::string> shown_;
};

class RowSpool {
 public:
  // Creates the spool file in a private folder under `parent` (the system's
  // temporary folder when empty). Throws ReportError naming the folder.
  explicit RowSpool(int column_count, const std::filesystem::path& parent = {});
  ~RowSpool();
  RowSpool(const RowSpool&) = delete;
  RowSpool& operator=(const RowSpool&) = delete;

  int column_count() const { return columns_; }
  std::int64_t rows() const { return rows_; }

  // Writing; throws ReportError when the file can not take the bytes.
  void append(const RowCells& row);
  // Makes every appended row readable.
  void flush();

  class Cursor;
  // A reader positioned on `row` (rows() gives an exhausted cursor). Once
  // the rows are flushed, cursors on several threads read at once: a cursor
  // keeps its own buffer and reads with pread, the spool is only read.
  Cursor cursor(std::int64_t row = 0) const;

 private:
  struct ColumnDictionary {
    std::unordered_map<std::string, std::uint32_t> ids;
    std::deque<std::string> values;  // a deque: views into it survive growth
    std::size_t last{kNoEntry};      // the entry the column's last cell was
  };
  static constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);
  void write_out();
  [[noreturn]] void fail(int error) const;
  std::size_t read_at(std::uint64_t offset, char* into, std::size_t size) const;

  int columns_;
  ScratchDirectory folder_;
  int fd_{-1};
  std::vector<ColumnDictionary> dictionaries_;
  std::size_t dictionary_bytes_{0};
  std::vector<std::uint64_t> block_offsets_;  // file offset of every kRowsPerBlock-th row
  std::string pending_;                       // bytes not yet written
  std::string row_bytes_, key_;               // scratch of append()
  std::uint64_t written_{0};
  std::int64_t rows_{0};

  friend class Cursor;
};

// Reads rows in order from any row on; the views it gives stay valid until
// the next move.
class RowSpool::Cursor final : public RowCells {
 public:
  // True while a row is current.
  bool valid() const { return row_ < spool_->rows(); }
  std::int64_t row() const { return row_; }
  void next();
  void seek(std::int64_t row);

  bool is_null(int column) const override { return null_[static_cast<std::size_t>(column)]; }
  std::string_view text(int column) const override { return cells_[static_cast<std::size_t>(column)]; }

 private:
  friend class RowSpool;
  explicit Cursor(const RowSpool& spool);
  void decode();
  std::uint64_t read_varint(std::size_t end);  // from at_, never at or past `end`
  [[noreturn]] static void damaged();
  void fill(std::size_t bytes);    // as many as the file still holds
  void ensure(std::size_t bytes);  // exactly, or ReportError

  const RowSpool* spool_;
  std::int64_t row_{0};
  std::string buffer_;
  std::uint64_t buffer_offset_{0};  // file offset of buffer_[0]
  std::size_t at_{0};               // next byte to decode in buffer_
  std::size_t chunk_{0};            // bytes the next read asks for at least
  std::vector<std::string_view> cells_;
  std::vector<bool> null_;
};

}  // namespace host::report
