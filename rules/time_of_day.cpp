#include "rules/time_of_day.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>
#include <system_error>

namespace rules {
namespace {

// Pieces are cut by position: a text too short for a piece gives a shorter
// piece, or none, never an error.
std::string piece(const std::string& text, std::size_t first, std::size_t count) {
  if (first >= text.size()) {
    return {};
  }
  return text.substr(first, count);
}

std::string hour_piece(const std::string& text) { return piece(text, 0, 2); }
std::string minute_piece(const std::string& text) { return piece(text, 2, 2); }

bool is_decimal_number(std::string_view text) {
  const auto points = std::count(text.begin(), text.end(), '.');
  const auto digits =
      std::count_if(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
  return digits > 0 && points <= 1 && static_cast<std::size_t>(digits + points) == text.size();
}

std::optional<long double> read_decimal(std::string_view text) {
  if (!is_decimal_number(text)) {
    return std::nullopt;
  }
  long double value = 0;
  const auto* const last = text.data() + text.size();
  const auto [end, error] = std::from_chars(text.data(), last, value, std::chars_format::fixed);
  if (error != std::errc{} || end != last) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string InvalidTime::shown() const { return hour + ":" + minute; }

std::variant<std::string, InvalidTime> normalise_time_text(const std::string& text, const TextRoutines& routines) {
  if (routines.EmptyString(text)) {
    return std::string{};
  }

  std::string hour = "00";
  std::string minute = "00";
  if (auto adjusted = routines.Ajusta(hour_piece(text), 2); !routines.EmptyString(adjusted)) {
    hour = std::move(adjusted);
  }
  if (auto adjusted = routines.Ajusta(minute_piece(text), 2); !routines.EmptyString(adjusted)) {
    minute = std::move(adjusted);
  }

  // Compared as texts on purpose: whatever Ajusta gives is taken as it
  // comes, so a piece such as "ab" is out of range rather than unreadable.
  if (hour > "23" || minute > "59") {
    return InvalidTime{std::move(hour), std::move(minute)};
  }
  return hour + minute;
}

std::optional<long double> time_text_to_hours(const std::string& text, const TextRoutines& routines) {
  std::string hour = routines.AllTrim(hour_piece(text));
  std::string minute = routines.Ajusta(routines.AllTrim(minute_piece(text)), 2);
  // Length, not EmptyString: a piece Ajusta leaves blank is not a number.
  if (hour.empty()) {
    hour = "0";
  }
  if (minute.empty()) {
    minute = "0";
  }

  const auto hours = read_decimal(hour);
  if (!hours) {
    return std::nullopt;
  }
  const auto minutes = read_decimal(minute);
  if (!minutes) {
    return std::nullopt;
  }
  return routines.RoundDec(*minutes / 60.0L + *hours, 8);
}

}  // namespace rules
