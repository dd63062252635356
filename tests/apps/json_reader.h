#pragma once
// Just enough JSON to read the driver's state line in tests: objects keep
// their keys in order, numbers are doubles. Throws std::runtime_error with
// the offset of malformed input.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace apps_test {

struct Json;
using JsonObject = std::vector<std::pair<std::string, Json>>;
using JsonArray = std::vector<Json>;

struct Json {
  std::variant<std::nullptr_t, bool, double, std::string, JsonArray, JsonObject> value;

  bool is_null() const { return std::holds_alternative<std::nullptr_t>(value); }
  bool boolean() const { return std::get<bool>(value); }
  double number() const { return std::get<double>(value); }
  const std::string& str() const { return std::get<std::string>(value); }
  const JsonArray& array() const { return std::get<JsonArray>(value); }
  const JsonObject& object() const { return std::get<JsonObject>(value); }
  bool has(std::string_view key) const;
  // Throws std::out_of_range naming the key.
  const Json& operator[](std::string_view key) const;
  const Json& operator[](std::size_t index) const { return array().at(index); }
  std::vector<std::string> keys() const;
};

Json parse_json(std::string_view text);

}  // namespace apps_test
