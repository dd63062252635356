#pragma once
// Times as UTC text, the one form records and documents carry whatever the
// machine's zone is.
#include <chrono>
#include <ctime>
#include <string>

namespace base {

std::tm utc_parts(std::time_t time);
// "2026-03-14T09:05:00Z"
std::string utc_iso_seconds(std::time_t time);
// "2026-03-14T09:05:00.250Z"
std::string utc_iso_millis(std::chrono::system_clock::time_point at);

}  // namespace base
