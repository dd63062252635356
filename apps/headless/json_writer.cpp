/*
 * Builds JSON text by appending to one string, with no tree kept in memory. Openers, keys and
 * values pass through before_value, which places commas from a stack holding one flag per open
 * container; closers pop it. The nesting is not checked, so callers pair each begin with its end
 * and follow each key with one value.
 */
#include "apps/headless/json_writer.h"

#include <charconv>
#include <cmath>

#include "base/json_quote.h"

namespace app {

std::string format_decimal(double value, int decimals) {
  char buffer[512];  // the largest double in fixed notation fits
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
  if (result.ec != std::errc{}) return "0";
  std::string text(buffer, result.ptr);
  // Only zeros after a point may go: 8.50 becomes 8.5 and 24.00 becomes 24, but 100 written with
  // no decimals must keep its zeros.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  // A small negative rounds to this: -0.001 with two decimals gives -0.00, then -0.
  if (text == "-0") text = "0";
  return text;
}

void JsonWriter::before_value() {
  // The comma went out before the key, so the key's value must not add another.
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (!has_element_.empty()) {
    if (has_element_.back()) out_ += ',';
    has_element_.back() = true;
  }
}

JsonWriter& JsonWriter::begin_object() {
  before_value();
  out_ += '{';
  has_element_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::end_object() {
  out_ += '}';
  has_element_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::begin_array() {
  before_value();
  out_ += '[';
  has_element_.push_back(false);
  return *this;
}

JsonWriter& JsonWriter::end_array() {
  out_ += ']';
  has_element_.pop_back();
  return *this;
}

JsonWriter& JsonWriter::key(std::string_view name) {
  before_value();
  base::append_json_string(out_, name);
  out_ += ':';
  after_key_ = true;
  return *this;
}

JsonWriter& JsonWriter::value(std::string_view text) {
  before_value();
  base::append_json_string(out_, text);
  return *this;
}

JsonWriter& JsonWriter::value(bool flag) {
  before_value();
  out_ += flag ? "true" : "false";
  return *this;
}

JsonWriter& JsonWriter::value(std::int64_t number) {
  before_value();
  out_ += std::to_string(number);
  return *this;
}

JsonWriter& JsonWriter::number(double value, int decimals) {
  // Tested before before_value, because null() calls it too; a second call would put a comma
  // between key and value.
  if (!std::isfinite(value)) return null();
  before_value();
  out_ += format_decimal(value, decimals);
  return *this;
}

JsonWriter& JsonWriter::null() {
  before_value();
  out_ += "null";
  return *this;
}

JsonWriter& JsonWriter::raw(std::string_view json) {
  before_value();
  out_ += json;
  return *this;
}

}  // namespace app
