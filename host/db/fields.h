#pragma once
// Result fields: a named view on one column of a data set's current row.
#include <string>

namespace host::db {

class TDataSet;

class TADOIBStringField {
 public:
  TADOIBStringField(std::string name, std::string field_name, int size = 20)
      : Name(std::move(name)), FieldName(std::move(field_name)), Size(size) {}
  TADOIBStringField(const TADOIBStringField&) = delete;
  TADOIBStringField& operator=(const TADOIBStringField&) = delete;

  std::string Name;          // component name, e.g. "qryFilialCDFILIAL"
  std::string FieldName;     // the result column it reads
  std::string DisplayLabel;  // empty: titled by the column name
  int Size{20};
  int DisplayWidth{0};  // 0: not set, the size serves
  bool Required{false};
  std::string EditMask;
  bool Visible{true};

  std::string DisplayName() const { return DisplayLabel.empty() ? FieldName : DisplayLabel; }
  int EffectiveDisplayWidth() const { return DisplayWidth > 0 ? DisplayWidth : Size; }

  // The current row's value; "" for a null, a closed data set or no row.
  std::string AsString() const;
  bool IsNull() const;
  TDataSet* DataSet() const { return data_set_; }

 private:
  friend class TDataSet;
  TDataSet* data_set_{nullptr};
  int column_{-1};  // bound when the data set opens
};

}  // namespace host::db
