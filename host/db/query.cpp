#include "host/db/query.h"

#include "host/db/sql_markers.h"
#include "host/db/text_util.h"

namespace host::db {
namespace {

void copy_value(const TParam& from, TParam& to) {
  switch (from.ValueType()) {
    case TFieldType::ftString:
      to.AsString(from.AsString());
      break;
    case TFieldType::ftDateTime:
      to.AsDateTime(from.AsDateTime());
      break;
    case TFieldType::ftFloat:
      to.AsFloat(from.AsFloat());
      break;
    case TFieldType::ftUnknown:
      break;
  }
}

}  // namespace

TADOIBQuery::TADOIBQuery(std::string name)
    : Name(std::move(name)),
      ADOConnection(&dtmDBGeral().adcGeral),
      DataBase(&dtmDBGeral().dtbGeral),
      Transaction(&dtmDBGeral().ibtGeral) {
  data_set_.Name = Name;
  data_set_.open_ = [this] { Open(); };
  data_set_.close_ = [this] { Close(); };
}

TADOIBQuery::~TADOIBQuery() = default;

Connection* TADOIBQuery::find_connection() const {
  // The InterBase components serve Firebird, the ADO connection the rest;
  // in the shared data module both name the same connection.
  if (DataBase != nullptr && DataBase->Connected() && DataBase->connection().sql_engine() == "firebird") {
    return &DataBase->connection();
  }
  if (ADOConnection != nullptr && ADOConnection->Connected()) return &ADOConnection->connection();
  if (DataBase != nullptr && DataBase->Connected()) return &DataBase->connection();
  return nullptr;
}

Connection& TADOIBQuery::connection() const {
  if (Connection* found = find_connection()) return *found;
  if (ADOConnection != nullptr) return ADOConnection->connection();  // throws its own message
  if (DataBase != nullptr) return DataBase->connection();
  throw DatabaseError("Query " + Name + " has no connection");
}

std::string TADOIBQuery::StatementText() const {
  const Connection* current = find_connection();
  if (current != nullptr && current->sql_engine() == "firebird" && SQL_IB.Count() > 0) return SQL_IB.Text();
  return SQL.Text();
}

void TADOIBQuery::refresh_params() {
  if (!ParamCheck) {
    params_from_text_ = false;
    return;
  }
  const std::string text = StatementText();
  if (params_from_text_ && text == params_text_) return;
  TParams fresh;
  // Read as the engine reads the text, as its driver does.
  const Connection* current = find_connection();
  const SqlDialect dialect = current != nullptr ? dialect_of_engine(current->sql_engine()) : SqlDialect::Standard;
  for (const std::string& name : parameter_markers(text, dialect)) {
    const TParam* declared = declared_.FindParam(name);
    TParam& param = declared != nullptr
                        ? fresh.CreateParam(declared->Name(), declared->DataType(), declared->ParamType())
                        : fresh.CreateParam(name);
    if (const TParam* old = params_.FindParam(name)) copy_value(*old, param);
  }
  params_ = std::move(fresh);
  params_text_ = text;
  params_from_text_ = true;
}

TParams& TADOIBQuery::Params() {
  refresh_params();
  return params_;
}

TParam& TADOIBQuery::ParamByName(std::string_view name) {
  refresh_params();
  if (TParam* param = params_.FindParam(name)) return *param;
  throw std::out_of_range("Query " + Name + ": parameter " + std::string(name) + " not found");
}

void TADOIBQuery::DeclareParam(std::string name, TFieldType data_type, TParamType param_type) {
  auto redeclare = [&](TParams& list, bool add_missing) {
    TParams fresh;
    bool found = false;
    for (const TParam& param : list) {
      if (iequals(param.Name(), name)) {
        TParam& replaced = fresh.CreateParam(name, data_type, param_type);
        copy_value(param, replaced);
        found = true;
      } else {
        TParam& kept = fresh.CreateParam(param.Name(), param.DataType(), param.ParamType());
        copy_value(param, kept);
      }
    }
    if (!found && add_missing) fresh.CreateParam(name, data_type, param_type);
    list = std::move(fresh);
  };
  redeclare(declared_, true);
  redeclare(params_, !ParamCheck);
}

TADOIBStringField& TADOIBQuery::AddStringField(std::string name, std::string field_name, int size) {
  auto& field = fields_.emplace_back(std::make_unique<TADOIBStringField>(std::move(name), std::move(field_name), size));
  data_set_.add_persistent_field(*field);
  return *field;
}

void TADOIBQuery::Open() {
  try {
    if (BeforeOpen) BeforeOpen(data_set_);
    Connection& target = connection();
    const std::string text = StatementText();
    if (text.find_first_not_of(" \t\r\n") == std::string::npos) {
      throw DatabaseError("Query " + Name + " has no statement text");
    }
    refresh_params();
    const std::unique_ptr<Statement> statement = target.prepare(text);
    bind_params(*statement, params_);
    // The statement runs on its first step: only then are its columns known.
    const bool any = statement->step();
    std::vector<std::string> columns;
    for (int i = 0; i < statement->column_count(); ++i) columns.emplace_back(statement->column_name(i));
    RowStore rows(columns.size());
    const int count = static_cast<int>(columns.size());
    for (bool current = any; current;) {
      // Every driver reads a null as empty text: only an empty text needs
      // the second question to the engine.
      for (int i = 0; i < count; ++i) {
        const std::string_view value = statement->column_text(i);
        rows.add_cell(value.empty() && statement->column_is_null(i) ? std::nullopt
                                                                    : std::optional<std::string_view>(value));
      }
      if (count == 0) rows.add_empty_row();
      current = (ADOMaxRecords <= 0 || static_cast<int>(rows.row_count()) < ADOMaxRecords) && statement->step();
    }
    data_set_.Name = Name;
    data_set_.load_store(std::move(columns), std::move(rows));
  } catch (...) {
    data_set_.deactivate();
    throw;
  }
}

void TADOIBQuery::Close() { data_set_.deactivate(); }

}  // namespace host::db
