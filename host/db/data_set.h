#pragma once
// A result held on the client: every row fetched when it opens, a current
// row, and the fields that read it. The query component fills it; it can
// also be loaded with rows directly (tests, lists built in memory).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/db/fields.h"
#include "host/db/row_store.h"

namespace host::db {

class TDataSet {
 public:
  using Row = std::vector<std::optional<std::string>>;  // nullopt = SQL null

  TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;
  ~TDataSet();

  std::string Name;

  bool Active() const { return active_; }
  // On a query's data set these are the query's Open and Close. On a data
  // set loaded directly, Close hides the rows and Open shows them again.
  void Open();
  void Close();

  int RecordCount() const { return active_ ? static_cast<int>(rows_->row_count()) : 0; }
  bool IsEmpty() const { return RecordCount() == 0; }
  int RecNo() const { return IsEmpty() ? 0 : current_ + 1; }  // 1-based, 0 when empty
  void First();
  void Last();
  // Past the last row Eof turns true and the last row stays current.
  void Next();
  void Prior();
  bool Eof() const { return IsEmpty() || eof_; }
  bool Bof() const { return IsEmpty() || bof_; }
  // Throws std::out_of_range outside 1..RecordCount().
  void MoveTo(int recno);

  // The persistent fields, or one default field per column while open when
  // there are none.
  const std::vector<TADOIBStringField*>& Fields() const { return fields_; }
  // By column name, case-insensitive; throws std::out_of_range naming it.
  TADOIBStringField& FieldByName(std::string_view field_name) const;
  TADOIBStringField* FindField(std::string_view field_name) const;

  // Plain row access, what lists and search dialogs read.
  int ColumnCount() const { return active_ ? static_cast<int>(columns_.size()) : 0; }
  std::string ColumnName(int column) const;  // throws std::out_of_range
  std::optional<int> FindColumn(std::string_view name) const;
  std::optional<std::string> Value(int row0, int column) const;  // throws std::out_of_range
  // The same without a copy; the view lives until the data set closes or
  // reloads.
  std::optional<std::string_view> ValueView(int row0, int column) const;  // throws std::out_of_range
  // The rows RecordCount() and ValueView() read (none while closed), kept
  // alive and unchanged for as long as the caller holds them, also past a
  // reload or a close of the data set: a list can show them without a copy.
  std::shared_ptr<const RowStore> SharedRows() const;

  // Replaces the content and opens on the first row. Persistent fields are
  // bound by column name; one without its column throws DatabaseError
  // naming it and leaves the data set as it was.
  void Load(std::vector<std::string> columns, std::vector<Row> rows);

  // The field a query registers as persistent; it must outlive this data set
  // or be removed before.
  void add_persistent_field(TADOIBStringField& field);

 private:
  friend class TADOIBStringField;
  friend class TADOIBQuery;

  // nullopt for a null, a closed data set or no row.
  std::optional<std::string_view> current_value(int column) const;
  void deactivate();
  // Load from rows already in compact form (what a query reads into).
  void load_store(std::vector<std::string> columns, RowStore rows);

  std::vector<std::string> columns_;
  // Shared with the lists that show them; replaced, never changed.
  std::shared_ptr<const RowStore> rows_;
  std::vector<TADOIBStringField*> persistent_;
  std::vector<std::unique_ptr<TADOIBStringField>> default_fields_;
  std::vector<TADOIBStringField*> fields_;
  int current_{0};
  bool active_{false};
  bool eof_{false};
  bool bof_{false};
  // Set by the owning query so the data set opens and closes through it.
  std::function<void()> open_;
  std::function<void()> close_;
};

}  // namespace host::db
