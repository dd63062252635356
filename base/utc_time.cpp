/*
 * Formats times as ISO 8601 text in UTC, the millisecond form being built from the seconds form.
 */
#include "base/utc_time.h"

#include <cstdio>

namespace base {
namespace {
constexpr const char* kIsoSeconds = "%04d-%02d-%02dT%02d:%02d:%02d";
}  // namespace

std::tm utc_parts(std::time_t time) {
  std::tm parts{};
  ::gmtime_r(&time, &parts);
  return parts;
}

std::string utc_iso_seconds(std::time_t time) {
  const auto t = utc_parts(time);
  char text[80];
  // tm counts years from 1900 and months from 0, hence the additions.
  std::snprintf(text, sizeof text, kIsoSeconds, t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min,
                t.tm_sec);
  return std::string(text) + "Z";
}

std::string utc_iso_millis(std::chrono::system_clock::time_point at) {
  const auto since = at.time_since_epoch();
  // Floor, not truncation, keeps the remainder from going negative before 1970: -0.25 s becomes -1
  // s and 750 ms, giving 23:59:59.750.
  const auto seconds = std::chrono::floor<std::chrono::seconds>(since);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since - seconds).count();
  const auto whole = utc_iso_seconds(static_cast<std::time_t>(seconds.count()));
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03d", static_cast<int>(millis));
  // Takes off the "Z" so that the fraction goes before it.
  return whole.substr(0, whole.size() - 1) + fraction + "Z";
}

}  // namespace base
