#pragma once
// The dual-engine query component. It runs its statement on the shared data
// module's connection, with its parameters bound, and holds the whole
// result on the client for the data sources and fields that read it.
//
// Which text runs: SQL_IB on the "firebird" engine (SQL when SQL_IB is
// empty), SQL on every other engine. SQL_ORACLE and SQL_MSSQL are kept for
// the form description; no engine here is told apart as Oracle or SQL
// Server (ODBC may reach either), so they do not run.
//
// Open on an active query runs it again: BeforeOpen fires, the statement
// runs with the parameters of that moment and the rows are replaced. So a
// query opened at every report run and never closed always reflects the
// values its BeforeOpen binds at that run.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/db/data_module.h"
#include "host/db/data_set.h"
#include "host/db/data_source.h"
#include "host/db/fields.h"
#include "host/db/params.h"
#include "host/db/query_settings.h"
#include "host/db/strings.h"

namespace host::db {

class TADOIBQuery {
 public:
  // Points ADOConnection, DataBase and Transaction at the process-wide data
  // module's components.
  explicit TADOIBQuery(std::string name = {});
  TADOIBQuery(const TADOIBQuery&) = delete;
  TADOIBQuery& operator=(const TADOIBQuery&) = delete;
  ~TADOIBQuery();

  std::string Name;
  TStrings SQL;
  TStrings SQL_ORACLE;
  TStrings SQL_MSSQL;
  TStrings SQL_IB;

  // With ParamCheck the parameter list follows the :NAME markers of the
  // statement text: names that stay keep their declared type and any value
  // already set. Without it the list is the declared one (ParamData).
  bool ParamCheck{true};
  TParams& Params();
  // Throws std::out_of_range naming the parameter when the list lacks it.
  TParam& ParamByName(std::string_view name);
  // A ParamData entry: the declared type of a parameter by name.
  void DeclareParam(std::string name, TFieldType data_type, TParamType param_type);

  TADOConnection* ADOConnection;
  TIBDatabase* DataBase;
  TIBTransaction* Transaction;
  TDataSource* DataSource{nullptr};  // the source paired with this query

  TADOLockType ADOLockType{TADOLockType::ltOptimistic};
  TCursorLocation ADOCursorLocation{TCursorLocation::clUseClient};
  TCursorType ADOCursorType{TCursorType::ctKeyset};
  int ADOCacheSize{1};
  int ADOMaxRecords{0};  // 0: no limit
  bool ADOPrepared{false};
  bool CachedUpdates{false};
  bool AutoCalcFields{true};
  bool ADOEnableBCD{true};
  TExecuteOptions ADOExecuteOptions;
  bool ADOFiltered{false};
  TMarshalOption ADOMarshalOptions{TMarshalOption::moMarshalAll};
  bool ObjectView{false};
  TCheckConstraints Constraints;

  // Fired with the data set before every run of the statement; what it
  // binds is what runs. An exception from it ends Open.
  std::function<void(TDataSet&)> BeforeOpen;

  // Raises BeforeOpen, runs the statement for the connection's engine with
  // the parameters bound, fetches every row, binds the persistent fields by
  // column name and stands on the first row. Any failure leaves the query
  // closed and is thrown unchanged (DatabaseError from the engine).
  void Open();
  void Close();
  bool Active() const { return data_set_.Active(); }

  // The data set data sources expose.
  TDataSet& Query() { return data_set_; }
  const TDataSet& Query() const { return data_set_; }

  // A persistent field owned by the query; the reference stays valid for
  // the query's life.
  TADOIBStringField& AddStringField(std::string name, std::string field_name, int size);

  // The text Open would run now: the one for the connected engine, or SQL
  // while no connection is there.
  std::string StatementText() const;

 private:
  Connection* find_connection() const;
  Connection& connection() const;
  void refresh_params();

  TParams params_;
  TParams declared_;
  std::string params_text_;
  bool params_from_text_{false};
  std::vector<std::unique_ptr<TADOIBStringField>> fields_;
  TDataSet data_set_;
};

}  // namespace host::db
