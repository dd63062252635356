/*
 * Holds named query parameters and hands their values to a prepared statement. Each typed setter
 * stores a value with a tag for its kind, and the getters convert from what is stored. Lookup by
 * name ignores case and returns the first match. bind_params ties the two sides together: it walks
 * the statement's own names, looks each one up in the list and binds it by its tag.
 */
#include "host/db/params.h"

#include <charconv>
#include <stdexcept>
#include <system_error>

#include "host/db/driver.h"
#include "host/db/text_util.h"

namespace host::db {

TParam::TParam(std::string name, TFieldType data_type, TParamType param_type)
    : name_(std::move(name)), data_type_(data_type), param_type_(param_type) {}

void TParam::AsString(std::string value) {
  value_ = std::move(value);
  value_type_ = TFieldType::ftString;
}

void TParam::AsDateTime(TDateTime value) {
  // Dates and floats share the variant's double, so only the tag tells them apart. Each setter
  // must write both fields, or the std::get calls in AsString throw.
  value_ = value;
  value_type_ = TFieldType::ftDateTime;
}

void TParam::AsFloat(double value) {
  value_ = value;
  value_type_ = TFieldType::ftFloat;
}

void TParam::Clear() {
  value_ = std::monostate{};
  value_type_ = TFieldType::ftUnknown;
}

std::string TParam::AsString() const {
  switch (value_type_) {
    case TFieldType::ftString:
      return std::get<std::string>(value_);
    case TFieldType::ftDateTime:
      return format_iso_compact(std::get<double>(value_));
    case TFieldType::ftFloat:
      return shortest_number(std::get<double>(value_));
    case TFieldType::ftUnknown:
      break;
  }
  return {};
}

TDateTime TParam::AsDateTime() const {
  // A float is taken as a date unchanged: 2.5 set through AsFloat reads back as 2.5.
  if (const auto* number = std::get_if<double>(&value_)) return *number;
  if (const auto* text = std::get_if<std::string>(&value_)) {
    // Empty or all-blank text counts as zero, not as a bad date.
    if (text->find_first_not_of(' ') == std::string::npos) return 0;
    if (const auto date = parse_br_date(*text)) return *date;
    throw std::invalid_argument("Parameter " + name_ + ": \"" + *text + "\" is not a date");
  }
  return 0;
}

double TParam::AsFloat() const {
  if (const auto* number = std::get_if<double>(&value_)) return *number;
  if (const auto* text = std::get_if<std::string>(&value_)) {
    const std::size_t begin = text->find_first_not_of(' ');
    if (begin == std::string::npos) return 0;
    const std::size_t end = text->find_last_not_of(' ') + 1;
    double result = 0;
    const char* first = text->data() + begin;
    const char* last = text->data() + end;
    const auto [stop, error] = std::from_chars(first, last, result);
    // The whole trimmed text must be a number. " 12.5 " gives begin 1 and end 5 and parses as
    // 12.5, while "12,5" stops at the comma and throws.
    if (error == std::errc{} && stop == last) return result;
    throw std::invalid_argument("Parameter " + name_ + ": \"" + *text + "\" is not a number");
  }
  return 0;
}

TParam& TParams::CreateParam(std::string name, TFieldType data_type, TParamType param_type) {
  // Names are not checked for duplicates; a second one is stored but lookups keep finding the
  // first. The reference lasts only until the list grows again, since the vector may then move its
  // items.
  return items_.emplace_back(std::move(name), data_type, param_type);
}

TParam* TParams::FindParam(std::string_view name) {
  for (TParam& param : items_) {
    if (iequals(param.Name(), name)) return &param;
  }
  return nullptr;
}

const TParam* TParams::FindParam(std::string_view name) const {
  for (const TParam& param : items_) {
    if (iequals(param.Name(), name)) return &param;
  }
  return nullptr;
}

TParam& TParams::ParamByName(std::string_view name) {
  if (TParam* param = FindParam(name)) return *param;
  throw std::out_of_range("Parameter " + std::string(name) + " not found");
}

const TParam& TParams::ParamByName(std::string_view name) const {
  if (const TParam* param = FindParam(name)) return *param;
  throw std::out_of_range("Parameter " + std::string(name) + " not found");
}

void bind_params(Statement& statement, const TParams& params) {
  // Parameters the statement does not name are passed over without an error.
  for (const std::string& name : statement.parameter_names()) {
    const TParam* param = params.FindParam(name);
    // A marker the list does not hold has no value, the same as an unset one.
    if (param == nullptr || !param->IsSet()) {
      statement.bind_null(name);
      continue;
    }
    // The kind of the stored value decides, not the declared DataType: a parameter declared
    // ftFloat but set with text is bound as text.
    switch (param->ValueType()) {
      case TFieldType::ftString:
        statement.bind_text(name, param->AsString());
        break;
      case TFieldType::ftDateTime:
        statement.bind_datetime(name, param->AsDateTime());
        break;
      case TFieldType::ftFloat:
        statement.bind_real(name, param->AsFloat());
        break;
      case TFieldType::ftUnknown:
        statement.bind_null(name);
        break;
    }
  }
}

}  // namespace host::db
