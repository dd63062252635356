#pragma once
// Named query parameters. A parameter is unset until one of the typed
// setters gives it a value; an empty string is a string of length zero and
// never a null.
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "date_time.h"

namespace host::db {

enum class TFieldType { ftUnknown, ftString, ftDateTime, ftFloat };
enum class TParamType { ptUnknown, ptInput };

class TParam {
 public:
  explicit TParam(std::string name, TFieldType data_type = TFieldType::ftUnknown,
                  TParamType param_type = TParamType::ptUnknown);

  const std::string& Name() const { return name_; }
  TFieldType DataType() const { return data_type_; }
  TParamType ParamType() const { return param_type_; }

  void AsString(std::string value);
  void AsDateTime(TDateTime value);
  void AsFloat(double value);
  void Clear();  // back to unset

  bool IsSet() const { return !std::holds_alternative<std::monostate>(value_); }
  // Reading converts where it sensibly can; reading an unset parameter
  // gives the empty string / 0.
  std::string AsString() const;
  TDateTime AsDateTime() const;
  double AsFloat() const;

  // Which setter gave the value: ftString, ftDateTime, ftFloat, or ftUnknown
  // when unset.
  TFieldType ValueType() const { return value_type_; }

 private:
  std::string name_;
  TFieldType data_type_;
  TParamType param_type_;
  TFieldType value_type_{TFieldType::ftUnknown};
  std::variant<std::monostate, std::string, double> value_;
};

class TParams {
 public:
  TParams() = default;

  TParam& CreateParam(std::string name, TFieldType data_type = TFieldType::ftUnknown,
                      TParamType param_type = TParamType::ptUnknown);
  // Throws std::out_of_range naming the parameter when absent.
  TParam& ParamByName(std::string_view name);
  const TParam& ParamByName(std::string_view name) const;
  TParam* FindParam(std::string_view name);  // case-insensitive, like ParamByName
  const TParam* FindParam(std::string_view name) const;

  int Count() const { return static_cast<int>(items_.size()); }
  TParam& operator[](int index) { return items_.at(static_cast<std::size_t>(index)); }
  const TParam& operator[](int index) const { return items_.at(static_cast<std::size_t>(index)); }
  auto begin() { return items_.begin(); }
  auto end() { return items_.end(); }
  auto begin() const { return items_.begin(); }
  auto end() const { return items_.end(); }
  void Clear() { items_.clear(); }

 private:
  std::vector<TParam> items_;
};

// Binds every set parameter of the list that the statement holds; an unset
// one is bound as null.
class Statement;
void bind_params(Statement& statement, const TParams& params);

}  // namespace host::db
