#pragma once
// Command line of generate_prescriptions.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace vmq::data {

struct GeneratorOptions {
  long long rows{0};  // administrations to write, 10 to 1,000,000
  std::string out;    // database file to (re)create
  int branches{0};    // 0: every branch of the lookup data
  std::string from{"2026-11-01"};
  std::string to{"2027-01-31"};
  std::uint64_t seed{35000};
};

inline constexpr long long min_generated_rows = 10;
inline constexpr long long max_generated_rows = 10'000'000;

// The options, or the message that says what is wrong with the arguments.
std::variant<GeneratorOptions, std::string> parse_generator_options(const std::vector<std::string>& arguments);

inline constexpr const char* generator_usage =
    "usage: generate_prescriptions --rows N --out FILE.db [--branches K]"
    " [--from YYYY-MM-DD --to YYYY-MM-DD] [--seed S]";

}  // namespace vmq::data
