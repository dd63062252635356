#pragma once
// Case and blanks in ASCII only: names, keys and codes are ASCII, and the
// locale must not change how they compare (a Turkish "i" included).
#include <string>
#include <string_view>

namespace base {

inline constexpr std::string_view kBlanks = " \t\r\n";

constexpr char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string to_upper_ascii(std::string_view text);
std::string to_lower_ascii(std::string_view text);
bool iequals(std::string_view a, std::string_view b);
// The text without the leading and trailing characters of `blanks`.
std::string trim(std::string_view text, std::string_view blanks = kBlanks);
// The text without the trailing characters of `blanks`.
std::string trim_right(std::string_view text, std::string_view blanks = kBlanks);

}  // namespace base
