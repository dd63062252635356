#pragma once
// A small JSON writer for the driver's one-line state. Strings pass UTF-8
// through; bytes that are not UTF-8 become U+FFFD so the line always
// parses. Numbers are written locale-free.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace app {

class JsonWriter {
 public:
  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  JsonWriter& key(std::string_view name);
  JsonWriter& value(std::string_view text);
  JsonWriter& value(const char* text) { return value(std::string_view(text)); }
  JsonWriter& value(bool flag);
  JsonWriter& value(std::int64_t number);
  JsonWriter& value(int number) { return value(static_cast<std::int64_t>(number)); }
  // Fixed-point with up to `decimals` places, trailing zeros dropped
  // (8.5, 23.98333333, 0); a value JSON can not hold is written as null.
  JsonWriter& number(double value, int decimals = 8);
  JsonWriter& null();
  // A value already written as JSON by another JsonWriter.
  JsonWriter& raw(std::string_view json);

  const std::string& text() const { return out_; }

 private:
  void before_value();
  std::string out_;
  // One entry per open container: true once it holds an element.
  std::vector<bool> has_element_;
  bool after_key_{false};
};

// `value` rounded to `decimals` places, without trailing zeros.
std::string format_decimal(double value, int decimals);

}  // namespace app
