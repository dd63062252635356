#include "host/report/engine/row_spool.h"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "host/db/driver.h"
#include "host/report/engine/field_text.h"
#include "host/report/engine/report_error.h"
#include "host/report/engine/system_error_text.h"

namespace host::report {
namespace {

// A row is found by jumping to its block and skipping at most this many.
constexpr std::int64_t kRowsPerBlock = 64;
constexpr std::size_t kWriteChunk = 1 << 20;
constexpr std::size_t kReadChunk = 1 << 16;
constexpr std::size_t kFirstReadChunk = 1 << 12;
// The dictionaries stay in memory: bounded, whatever the values are. A
// value longer than kLongestShared is rarely repeated and stays in its row.
constexpr std::size_t kDictionaryBudget = 8u << 20;
constexpr std::size_t kEntriesPerColumn = 1u << 14;
constexpr std::size_t kLongestShared = 128;
// What an entry costs besides its text: the map's node and bucket, the
// deque's string.
constexpr std::size_t kEntryCost = 128;

// A cell is one number, then the text's bytes when it is stored inline:
// 0 null, 2*id+1 the column dictionary's entry id, 2*length+2 inline text.
constexpr std::uint64_t kNull = 0;

void put_varint(std::string& out, std::uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

}  // namespace

bool StatementCells::is_null(int column) const { return statement_.column_is_null(column); }
std::string_view StatementCells::text(int column) const {
  // A text cell in one read of the driver; only a number asks for its text.
  const auto value = statement_.column_value(column);
  switch (value.kind) {
    case db::CellValue::Kind::Null:
      return {};
    case db::CellValue::Kind::Text:
      return shown(column, value.text);
    case db::CellValue::Kind::Number:
      break;
  }
  return statement_.column_text(column);
}

db::CellValue StatementCells::value(int column) const {
  auto value = statement_.column_value(column);
  if (value.kind == db::CellValue::Kind::Text) value.text = shown(column, value.text);
  return value;
}

void StatementCells::values(std::span<const int> columns, std::span<db::CellValue> out) const {
  statement_.column_values(columns, out);
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (out[i].kind == db::CellValue::Kind::Text) out[i].text = shown(columns[i], out[i].text);
}

std::string_view StatementCells::shown(int column, std::string_view text) const {
  if (column < 0 || !has_bidi_controls(text)) return text;
  const auto index = static_cast<std::size_t>(column);
  if (shown_.size() <= index) shown_.resize(index + 1);
  drop_bidi_controls(text, shown_[index]);
  return shown_[index];
}

RowSpool::RowSpool(int column_count, const std::filesystem::path& parent)
    : columns_(column_count), folder_(parent, ".vmq-spool-"), dictionaries_(static_cast<std::size_t>(column_count)) {
  std::string name = (folder_.path() / "rows-XXXXXX").string();
  fd_ = ::mkstemp(name.data());
  if (fd_ < 0) fail(errno);
  // Only this process reads it, through the descriptor: once unlinked, no
  // end of the process can leave the patients' rows on disk.
  ::unlink(name.c_str());
  pending_.reserve(kWriteChunk + 4096);
}

RowSpool::~RowSpool() {
  if (fd_ >= 0) ::close(fd_);
}

void RowSpool::fail(int error) const {
  throw ReportError("Não foi possível gravar o arquivo temporário do relatório em '" + folder_.path().string() +
                    "': " + system_error_text(error) + ".");
}

void RowSpool::append(const RowCells& row) {
  if (rows_ % kRowsPerBlock == 0) block_offsets_.push_back(written_ + pending_.size());
  // The row's length comes first, so a reader takes a whole row at once.
  auto& cells = row_bytes_;
  cells.clear();
  for (int column = 0; column < columns_; ++column) {
    // One read of the driver for a null or a text; a number's text is its
    // driver's, as text() gives it.
    const auto value = row.value(column);
    if (value.kind == db::CellValue::Kind::Null) {
      put_varint(cells, kNull);
      continue;
    }
    const auto text = value.kind == db::CellValue::Kind::Text ? value.text : row.text(column);
    auto& dictionary = dictionaries_[static_cast<std::size_t>(column)];
    // Rows come sorted, so a column often holds what it held a row before:
    // that entry is known without looking it up.
    if (dictionary.last < dictionary.values.size() && dictionary.values[dictionary.last] == text) {
      put_varint(cells, 2 * static_cast<std::uint64_t>(dictionary.last) + 1);
      continue;
    }
    if (text.size() <= kLongestShared) {
      auto& key = key_;
      key.assign(text);
      if (const auto found = dictionary.ids.find(key); found != dictionary.ids.end()) {
        dictionary.last = found->second;
        put_varint(cells, 2 * static_cast<std::uint64_t>(found->second) + 1);
        continue;
      }
      if (dictionary.values.size() < kEntriesPerColumn && dictionary_bytes_ + text.size() <= kDictionaryBudget) {
        const auto id = static_cast<std::uint32_t>(dictionary.values.size());
        dictionary.values.push_back(key);
        dictionary.ids.emplace(key, id);
        dictionary_bytes_ += text.size() + kEntryCost;
        dictionary.last = id;
        put_varint(cells, 2 * static_cast<std::uint64_t>(id) + 1);
        continue;
      }
    }
    dictionary.last = kNoEntry;
    put_varint(cells, 2 * static_cast<std::uint64_t>(text.size()) + 2);
    cells.append(text);
  }
  put_varint(pending_, cells.size());
  pending_ += cells;
  ++rows_;
  if (pending_.size() >= kWriteChunk) write_out();
}

void RowSpool::write_out() {
  std::size_t done = 0;
  while (done < pending_.size()) {
    const auto n = ::pwrite(fd_, pending_.data() + done, pending_.size() - done, static_cast<off_t>(written_ + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(errno);
    }
    done += static_cast<std::size_t>(n);
  }
  written_ += pending_.size();
  pending_.clear();
}

void RowSpool::flush() { write_out(); }

std::size_t RowSpool::read_at(std::uint64_t offset, char* into, std::size_t size) const {
  std::size_t done = 0;
  while (done < size && offset + done < written_) {
    const auto n = ::pread(fd_, into + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      throw ReportError(std::string("Não foi possível ler o arquivo temporário do relatório: ") +
                        system_error_text(errno) + ".");
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

RowSpool::Cursor RowSpool::cursor(std::int64_t row) const {
  Cursor cursor(*this);
  cursor.seek(row);
  return cursor;
}

RowSpool::Cursor::Cursor(const RowSpool& spool)
    : spool_(&spool),
      cells_(static_cast<std::size_t>(spool.column_count())),
      null_(static_cast<std::size_t>(spool.column_count()), true) {}

void RowSpool::Cursor::fill(std::size_t bytes) {
  if (at_ + bytes <= buffer_.size()) return;
  // Keep what is not decoded yet, then read on behind it.
  buffer_offset_ += at_;
  buffer_.erase(0, at_);
  at_ = 0;
  const std::size_t have = buffer_.size();
  // A cursor put on a row often reads a few rows only (a page, a group's
  // first row): it reads a little first, then more and more.
  const std::size_t want = std::max(bytes, chunk_);
  chunk_ = std::min(2 * chunk_, kReadChunk);
  buffer_.resize(want);
  const auto got = spool_->read_at(buffer_offset_ + have, buffer_.data() + have, want - have);
  buffer_.resize(have + got);
}

void RowSpool::Cursor::ensure(std::size_t bytes) {
  fill(bytes);
  if (at_ + bytes > buffer_.size()) throw ReportError("O arquivo temporário do relatório está incompleto.");
}

[[noreturn]] void RowSpool::Cursor::damaged() {
  throw ReportError("O arquivo temporário do relatório está corrompido.");
}

std::uint64_t RowSpool::Cursor::read_varint(std::size_t end) {
  std::uint64_t value = 0;
  for (int shift = 0;; shift += 7) {
    if (at_ >= end || shift > 63) damaged();
    const auto byte = static_cast<unsigned char>(buffer_[at_++]);
    value |= static_cast<std::uint64_t>(byte & 0x7f) << shift;
    if ((byte & 0x80) == 0) return value;
  }
}

// Every number read from the file is checked against what this process
// wrote: a spool damaged on disk gives a message, never a read outside the
// row or the dictionary.
void RowSpool::Cursor::decode() {
  if (!valid()) return;
  fill(10);  // a row's length takes at most 10 bytes; the last row may be shorter
  const auto length = read_varint(buffer_.size());
  if (length > spool_->written_) damaged();
  ensure(static_cast<std::size_t>(length));
  const std::size_t end = at_ + static_cast<std::size_t>(length);
  for (std::size_t column = 0; column < cells_.size(); ++column) {
    const auto code = read_varint(end);
    if (code == kNull) {
      null_[column] = true;
      cells_[column] = {};
    } else if (code & 1) {
      const auto& values = spool_->dictionaries_[column].values;
      const auto id = code >> 1;
      if (id >= values.size()) damaged();
      null_[column] = false;
      cells_[column] = values[static_cast<std::size_t>(id)];
    } else {
      const auto size = (code - 2) >> 1;
      if (size > end - at_) damaged();
      null_[column] = false;
      cells_[column] = std::string_view(buffer_).substr(at_, static_cast<std::size_t>(size));
      at_ += static_cast<std::size_t>(size);
    }
  }
  if (at_ != end) damaged();
}

void RowSpool::Cursor::next() {
  ++row_;
  decode();
}

void RowSpool::Cursor::seek(std::int64_t row) {
  row_ = std::clamp<std::int64_t>(row, 0, spool_->rows());
  chunk_ = kFirstReadChunk;
  if (row_ == spool_->rows()) return;
  const auto block = static_cast<std::size_t>(row_ / kRowsPerBlock);
  buffer_.clear();
  at_ = 0;
  buffer_offset_ = spool_->block_offsets_[block];
  const auto target = row_;
  // The rows before it in its block are stepped over by their lengths.
  for (row_ = static_cast<std::int64_t>(block) * kRowsPerBlock; row_ < target; ++row_) {
    fill(10);
    const auto length = read_varint(buffer_.size());
    if (length > spool_->written_) damaged();
    ensure(static_cast<std::size_t>(length));
    at_ += static_cast<std::size_t>(length);
  }
  decode();
}

}  // namespace host::report
