/*
 * Turns the argument list into a filled options object or a single error message, stopping at the
 * first problem. Arguments are consumed in name and value pairs, and a repeated option overwrites
 * the earlier value. Checks that need more than one option, or that ask whether one was given,
 * wait until the loop has ended.
 */
#include "generator_options.h"

#include <charconv>
#include <optional>
#include <string_view>

#include "civil_date.h"

namespace vmq::data {

namespace {

template <typename Number>
std::optional<Number> parse_number(std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be consumed, so "12x", "" and "+5" all fail, as does a value too large for
  // the type.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::variant<GeneratorOptions, std::string> parse_generator_options(const std::vector<std::string>& arguments) {
  GeneratorOptions options;
  bool has_rows = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& name = arguments[i];
    if (i + 1 >= arguments.size()) return name + " needs a value";
    const std::string& value = arguments[++i];
    if (name == "--rows") {
      const auto rows = parse_number<long long>(value);
      if (!rows || *rows < min_generated_rows || *rows > max_generated_rows) {
        return "--rows must be a whole number from 10 to 10000000, not \"" + value + "\"";
      }
      options.rows = *rows;
      has_rows = true;
    } else if (name == "--out") {
      options.out = value;
    } else if (name == "--branches") {
      const auto branches = parse_number<int>(value);
      // Only the lower limit is known here; read_branches compares the count with the lookup data.
      if (!branches || *branches < 1) return "--branches must be a whole number from 1, not \"" + value + "\"";
      options.branches = *branches;
    } else if (name == "--from" || name == "--to") {
      if (!parse_iso_date(value)) return name + " must be a date as YYYY-MM-DD, not \"" + value + "\"";
      (name == "--from" ? options.from : options.to) = value;
    } else if (name == "--seed") {
      const auto seed = parse_number<std::uint64_t>(value);
      if (!seed) return "--seed must be a whole number, not \"" + value + "\"";
      options.seed = *seed;
    } else {
      return "unknown option " + name;
    }
  }
  if (!has_rows) return "--rows is required";
  if (options.out.empty()) return "--out is required";
  // Both dereferences hold a value: given dates were checked in the loop, and the defaults are
  // real dates. Equal dates pass as a one-day period.
  if (*parse_iso_date(options.from) > *parse_iso_date(options.to)) return "--from is after --to";
  return options;
}

}  // namespace vmq::data
