#pragma once
// What a query hands to the components that show or search its rows: they
// reach the data set through the source, never the query itself.
#include <string>

#include "host/db/data_set.h"

namespace host::db {

class TDataSource {
 public:
  TDataSource() = default;
  explicit TDataSource(std::string name, TDataSet* data_set = nullptr) : Name(std::move(name)), DataSet(data_set) {}

  std::string Name;
  TDataSet* DataSet{nullptr};  // not owned
};

}  // namespace host::db
