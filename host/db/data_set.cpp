/*
 * Keeps one fetched result in memory, moves a current row over it and lets bound fields read that
 * row. Load packs loose rows into a RowStore and load_store installs it; cursor moves change only
 * an index and the two end flags, so a field's AsString follows the cursor without being told. A
 * closed set counts zero records, so the cursor and current_value treat it like an empty one.
 * Fields hold a raw pointer back to the set and a column number, which loading, deactivation and
 * destruction must keep in step.
 */
#include "host/db/data_set.h"

#include <stdexcept>

#include "host/db/driver.h"
#include "host/db/text_util.h"

namespace host::db {

std::string TADOIBStringField::AsString() const {
  // An empty text can be a stored empty string or a null; IsNull tells them apart.
  const auto value = data_set_ != nullptr ? data_set_->current_value(column_) : std::nullopt;
  return std::string(value.value_or(std::string_view{}));
}

bool TADOIBStringField::IsNull() const {
  return data_set_ == nullptr || !data_set_->current_value(column_).has_value();
}

namespace {

// One shared empty store stands in while nothing is loaded, so rows_ is never a null pointer and
// can be read unchecked.
const std::shared_ptr<const RowStore>& no_rows() {
  static const auto empty = std::make_shared<const RowStore>();
  return empty;
}

}  // namespace

TDataSet::TDataSet() : rows_(no_rows()) {}

// Persistent fields are not owned and may still exist here; once detached they read as null
// instead of following a dead pointer.
TDataSet::~TDataSet() {
  for (TADOIBStringField* field : persistent_) {
    field->data_set_ = nullptr;
    field->column_ = -1;
  }
}

void TDataSet::Open() {
  // With a hook installed, opening is left entirely to it. The lines below serve a set without
  // one, where opening an active set keeps its current row.
  if (open_) {
    open_();
    return;
  }
  if (!active_) {
    active_ = true;
    First();
  }
}

void TDataSet::Close() {
  if (close_) {
    close_();
    return;
  }
  // Rows, columns and bindings stay, so a later Open can show them again; deactivate is what drops
  // them.
  active_ = false;
}

void TDataSet::deactivate() {
  active_ = false;
  columns_.clear();
  rows_ = no_rows();
  // This destroys the objects fields_ may point at, so fields_ is reset right after. Pointers to
  // default fields that callers kept end here too.
  default_fields_.clear();
  fields_ = persistent_;
  for (TADOIBStringField* field : persistent_) field->column_ = -1;
  current_ = 0;
  eof_ = bof_ = false;
}

void TDataSet::First() {
  current_ = 0;
  eof_ = false;
  bof_ = true;
}

void TDataSet::Last() {
  current_ = IsEmpty() ? 0 : RecordCount() - 1;
  eof_ = false;
  bof_ = false;
}

void TDataSet::Next() {
  if (IsEmpty()) return;
  bof_ = false;
  // With 3 records current_ goes 0, 1, 2; one more call leaves it at 2 and sets eof_, so a loop on
  // Eof visits each row once.
  if (current_ + 1 < RecordCount()) {
    ++current_;
  } else {
    eof_ = true;
  }
}

void TDataSet::Prior() {
  if (IsEmpty()) return;
  eof_ = false;
  if (current_ > 0) {
    --current_;
  } else {
    bof_ = true;
  }
}

void TDataSet::MoveTo(int recno) {
  // On an empty or closed set the range is 1..0, so every number throws.
  if (recno < 1 || recno > RecordCount()) {
    throw std::out_of_range(Name + ": record " + std::to_string(recno) + " out of range 1.." +
                            std::to_string(RecordCount()));
  }
  current_ = recno - 1;
  eof_ = bof_ = false;
}

TADOIBStringField* TDataSet::FindField(std::string_view field_name) const {
  for (TADOIBStringField* field : fields_) {
    if (iequals(field->FieldName, field_name)) return field;
  }
  return nullptr;
}

TADOIBStringField& TDataSet::FieldByName(std::string_view field_name) const {
  if (TADOIBStringField* field = FindField(field_name)) return *field;
  throw std::out_of_range((Name.empty() ? std::string("Data set") : Name) + ": field " + std::string(field_name) +
                          " not found");
}

std::string TDataSet::ColumnName(int column) const {
  if (column < 0 || column >= ColumnCount()) {
    throw std::out_of_range(Name + ": column " + std::to_string(column) + " out of range");
  }
  return columns_[static_cast<std::size_t>(column)];
}

std::optional<int> TDataSet::FindColumn(std::string_view name) const {
  for (int i = 0; i < ColumnCount(); ++i) {
    if (iequals(columns_[static_cast<std::size_t>(i)], name)) return i;
  }
  return std::nullopt;
}

std::optional<std::string> TDataSet::Value(int row0, int column) const {
  const auto value = ValueView(row0, column);
  return value ? std::optional<std::string>(*value) : std::nullopt;
}

std::optional<std::string_view> TDataSet::ValueView(int row0, int column) const {
  // The test is done on signed values, since a negative index cast to size_t would become a huge
  // one.
  if (row0 < 0 || row0 >= RecordCount() || column < 0 || column >= ColumnCount()) {
    throw std::out_of_range(Name + ": no value at row " + std::to_string(row0) + ", column " + std::to_string(column));
  }
  return rows_->cell(static_cast<std::size_t>(row0), static_cast<std::size_t>(column));
}

std::shared_ptr<const RowStore> TDataSet::SharedRows() const { return active_ ? rows_ : no_rows(); }

std::optional<std::string_view> TDataSet::current_value(int column) const {
  if (IsEmpty() || column < 0 || column >= ColumnCount()) return std::nullopt;
  return rows_->cell(static_cast<std::size_t>(current_), static_cast<std::size_t>(column));
}

void TDataSet::add_persistent_field(TADOIBStringField& field) {
  field.data_set_ = this;
  field.column_ = -1;
  persistent_.push_back(&field);
  // Default fields already in use stay listed until the next load or deactivation. Until
  // load_store binds it, the new field reads as null.
  if (default_fields_.empty()) fields_ = persistent_;
}

void TDataSet::Load(std::vector<std::string> columns, std::vector<Row> rows) {
  RowStore store(columns.size());
  for (const Row& row : rows) {
    // A row shorter than the columns reads as nulls past its end.
    for (std::size_t c = 0; c < columns.size(); ++c) {
      store.add_cell(c < row.size() && row[c] ? std::optional<std::string_view>(*row[c]) : std::nullopt);
    }
    // Without columns no cell marks the row, so it is added explicitly to keep the record count
    // right.
    if (columns.empty()) store.add_empty_row();
  }
  load_store(std::move(columns), std::move(store));
}

void TDataSet::load_store(std::vector<std::string> columns, RowStore rows) {
  // The first of two columns with the same name wins. The lambda reads columns by reference, so it
  // must not be called after the move below.
  auto column_of = [&](std::string_view name) -> int {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (iequals(columns[i], name)) return static_cast<int>(i);
    }
    return -1;
  };
  // Check every field before touching anything, so a mismatch changes nothing.
  std::vector<int> bound;
  for (const TADOIBStringField* field : persistent_) {
    const int column = column_of(field->FieldName);
    if (column < 0) {
      throw DatabaseError((Name.empty() ? std::string("Data set") : Name) + ": field " + field->Name +
                          " has no column " + field->FieldName + " in the result");
    }
    bound.push_back(column);
  }
  deactivate();
  columns_ = std::move(columns);
  rows_ = std::make_shared<const RowStore>(std::move(rows));
  // Bindings go in only now because deactivate has just set them to -1; bound runs parallel to
  // persistent_.
  for (std::size_t i = 0; i < persistent_.size(); ++i) persistent_[i]->column_ = bound[i];
  if (persistent_.empty()) {
    for (std::size_t i = 0; i < columns_.size(); ++i) {
      // A set named "qry" with a column "ID" gets a default field named "qryID".
      auto field = std::make_unique<TADOIBStringField>(Name + columns_[i], columns_[i], 0);
      field->data_set_ = this;
      field->column_ = static_cast<int>(i);
      fields_.push_back(field.get());
      default_fields_.push_back(std::move(field));
    }
  }
  active_ = true;
  First();
}

}  // namespace host::db
