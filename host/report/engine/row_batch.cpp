/*
 * Copies the chosen cells of each row into flat arrays and reads them back through Row. add()
 * appends one cell and one kind for each copied column, so row r's cells start at r times the
 * number of copied columns. A text cell keeps an offset and a length instead of a pointer, because
 * the shared text buffer may move as it grows.
 */
#include "host/report/engine/row_batch.h"

#include "host/db/text_util.h"

namespace host::report {

// Uses of {Text, None, Number} give columns_ {0, 2} and slots_ {0, -1, 1}: a skipped column takes
// no room in a row.
RowBatch::RowBatch(const std::vector<Use>& uses) : slots_(uses.size(), -1) {
  for (std::size_t column = 0; column < uses.size(); ++column) {
    if (uses[column] == Use::None) continue;
    slots_[column] = static_cast<int>(columns_.size());
    columns_.push_back(static_cast<int>(column));
    as_text_.push_back(uses[column] == Use::Text ? 1 : 0);
  }
  read_.resize(columns_.size());
}

void RowBatch::add(const RowCells& row, std::int64_t index) {
  indexes_.push_back(index);
  row.values(columns_, read_);
  // Grown once a row, written in place: the reading thread is the one that
  // sets the pace.
  const auto first = cells_.size();
  cells_.resize(first + columns_.size());
  kinds_.resize(first + columns_.size());
  for (std::size_t slot = 0; slot < columns_.size(); ++slot) {
    const auto& value = read_[slot];
    auto kind = value.kind;
    auto text = value.text;
    // Such a number is kept as the source row's own text, so value() later reports it as Text, not
    // Number.
    if (kind == Kind::Number && as_text_[slot] != 0) {
      kind = Kind::Text;
      text = row.text(columns_[slot]);
    }
    auto& cell = cells_[first + slot];
    if (kind == Kind::Text) {
      cell.text = {static_cast<std::uint32_t>(text_.size()), static_cast<std::uint32_t>(text.size())};
      text_.append(text);
    } else {
      // A null stores 0, but its kind decides how it is read.
      cell.number = kind == Kind::Number ? value.number : 0;
    }
    kinds_[first + slot] = kind;
  }
}

void RowBatch::clear() {
  cells_.clear();
  kinds_.clear();
  text_.clear();
  indexes_.clear();
}

RowBatch::Row RowBatch::row(std::size_t row) const { return Row(*this, row); }

db::CellValue RowBatch::Row::value(int column) const {
  const auto at = batch_->place(row_, column);
  if (at < 0) return {};
  const auto kind = batch_->kinds_[static_cast<std::size_t>(at)];
  const auto& cell = batch_->cells_[static_cast<std::size_t>(at)];
  switch (kind) {
    case Kind::Null:
      return {};
    case Kind::Number:
      return {kind, cell.number, {}};
    case Kind::Text:
      break;
  }
  return {kind, 0, std::string_view(batch_->text_).substr(cell.text.begin, cell.text.size)};
}

std::string_view RowBatch::Row::text(int column) const {
  const auto cell = value(column);
  // Text and null cells leave here, a null as an empty view; a number needs a string of its own
  // for the view to point at.
  if (cell.kind != db::CellValue::Kind::Number) return cell.text;
  if (number_texts_.size() <= static_cast<std::size_t>(column))
    number_texts_.resize(static_cast<std::size_t>(column) + 1);
  auto& text = number_texts_[static_cast<std::size_t>(column)];
  text = db::shortest_number(cell.number);
  return text;
}

}  // namespace host::report
