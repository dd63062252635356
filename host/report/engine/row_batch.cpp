#include "host/report/engine/row_batch.h"

#include "host/db/text_util.h"

namespace host::report {

void RowBatch::add(const RowCells& row, std::int64_t index) {
  indexes_.push_back(index);
  for (std::size_t column = 0; column < uses_.size(); ++column) {
    Cell cell;
    if (uses_[column] != Use::None) {
      const int c = static_cast<int>(column);
      auto value = row.value(c);
      if (value.kind == db::CellValue::Kind::Number && uses_[column] == Use::Text) {
        value = {db::CellValue::Kind::Text, 0, row.text(c)};
      }
      cell.kind = value.kind;
      cell.number = value.number;
      if (value.kind == db::CellValue::Kind::Text) {
        cell.begin = static_cast<std::uint32_t>(text_.size());
        cell.size = static_cast<std::uint32_t>(value.text.size());
        text_.append(value.text);
      }
    }
    cells_.push_back(cell);
  }
}

void RowBatch::clear() {
  cells_.clear();
  text_.clear();
  indexes_.clear();
}

RowBatch::Row RowBatch::row(std::size_t row) const { return Row(*this, row); }

db::CellValue RowBatch::Row::value(int column) const {
  if (!copied(column)) return {};
  const auto& cell = batch_->cell(row_, column);
  if (cell.kind != db::CellValue::Kind::Text) return {cell.kind, cell.number, {}};
  return {cell.kind, 0, std::string_view(batch_->text_).substr(cell.begin, cell.size)};
}

std::string_view RowBatch::Row::text(int column) const {
  const auto cell = value(column);
  if (cell.kind != db::CellValue::Kind::Number) return cell.text;
  if (number_texts_.size() <= static_cast<std::size_t>(column)) number_texts_.resize(static_cast<std::size_t>(column) + 1);
  auto& text = number_texts_[static_cast<std::size_t>(column)];
  text = db::shortest_number(cell.number);
  return text;
}

}  // namespace host::report
