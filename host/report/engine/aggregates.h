#pragma once
// Counts and sums of a group, a summary line or the whole report. Sums are
// kept as whole millionths, not as binary fractions, so that a total is
// exactly the sum of the values the lines show (250,1 + 250,2 is 500,3 and
// not 500,29999...), whatever the number of rows.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace host::report {

class ExactSum {
 public:
  // A value that does not read as a number adds nothing.
  void add(std::string_view text);
  // An SQL null adds nothing either, but the sum then leaves out a value
  // nobody knows: a total that names its unknown says so (see unknown).
  void add_null() { unknown_ = true; }
  bool unknown() const { return unknown_; }
  // Plain decimal text with a point and no trailing zeros: "1234.5", "-3", "0".
  std::string text() const;
  double value() const { return static_cast<double>(units_) / kScale; }

  static constexpr std::int64_t kScale = 1000000;

 private:
  std::int64_t units_{0};
  bool unknown_{false};
};

// One count and one sum per summed field (in the order the run lists them).
class Totals {
 public:
  explicit Totals(std::size_t summed_fields = 0) : sums_(summed_fields) {}
  // `values` holds the summed fields' texts of one row (nullopt: SQL null).
  void add(const std::vector<std::optional<std::string_view>>& values);
  std::int64_t count() const { return count_; }
  const ExactSum& sum(std::size_t field) const { return sums_.at(field); }

 private:
  std::int64_t count_{0};
  std::vector<ExactSum> sums_;
};

}  // namespace host::report
