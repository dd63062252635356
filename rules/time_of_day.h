#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

namespace rules {

// The host framework's text routines. They live in the framework, which this
// folder must not see, so the caller hands them in; the rules below rely only
// on what the framework promises of each.
struct TextRoutines {
  std::function<bool(const std::string&)> EmptyString;
  std::function<std::string(const std::string&)> AllTrim;
  std::function<std::string(const std::string&, int)> Ajusta;
  std::function<long double(long double, int)> RoundDec;
};

// A time whose hour text is above "23" or minute text above "59", with the
// pieces as normalised (not as typed): that is what the message names.
struct InvalidTime {
  std::string hour;
  std::string minute;

  // "HH:MM", the form the "Hora_Invalida" text shows in place of "%s".
  [[nodiscard]] std::string shown() const;

  bool operator==(const InvalidTime&) const = default;
};

// Ajusta_Hora without the window: the normalised text ("", or the hour text
// followed by the minute text), or the invalid pieces, for the caller to report against its
// field. A blank text is never invalid.
[[nodiscard]] std::variant<std::string, InvalidTime> normalise_time_text(const std::string& text,
                                                                         const TextRoutines& routines);

// StTimeToReal without the message: the decimal hours, or nullopt when a
// piece is not a number (the caller shows "ValCons_Inv"). No range is
// imposed, so "2360" gives 24.
//
// A piece counts as a number when it holds digits and at most one decimal
// point, with at least one digit ("8", "08", "1.5", ".5", "5."). Signs,
// blanks inside, exponents and every other character are refused. The reading
// never consults the process locale, so a host running under a locale with a
// decimal comma reads the same values.
[[nodiscard]] std::optional<long double> time_text_to_hours(const std::string& text, const TextRoutines& routines);

}  // namespace rules
