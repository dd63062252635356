#pragma once
// The bundled sample database follows the calendar: its prescriptions were
// written around one month, and a newcomer who opens the program in any
// other month would see an empty map. The program opens a private copy
// moved as a whole (the same patients, services, diets and shape) so that
// the sample's middle month becomes the current one. The shipped file
// stays as it is: the package's bytes do not change, and a run given the
// file by name (`--db`) reads its fixed dates.
#include <filesystem>

#include "host/report/engine/scratch_directory.h"

namespace app {

struct CalendarMonth {
  int year{};
  int month{};  // 1..12
  bool operator==(const CalendarMonth&) const = default;
};

// The month of the local date now.
CalendarMonth current_month();

// Writes to `out` a copy of the sample database `sample` with every date
// moved by the days from the first of the sample's middle month (the month
// halfway between its first and last prescription) to the first of
// `month`. The copy appears complete or not at all. Returns the number of
// days the dates moved. Throws std::runtime_error naming the file.
long shift_sample_database(const std::filesystem::path& sample, const std::filesystem::path& out, CalendarMonth month);

// A copy of the sample for this process, in a private temporary folder
// removed with this object (and at an interrupt).
class CalendarSample {
 public:
  CalendarSample(const std::filesystem::path& sample, CalendarMonth month);
  ~CalendarSample();
  CalendarSample(const CalendarSample&) = delete;
  CalendarSample& operator=(const CalendarSample&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  host::report::ScratchDirectory folder_;
  std::filesystem::path path_;
};

}  // namespace app
