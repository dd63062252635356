#pragma once
// The batch run of the report: it drives the screen exactly as a user
// would (types the filters, chooses the lists in the search dialogs, clicks
// the output), so every check of the screen applies and its message is the
// one a user would see.
#include <chrono>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "apps/command_options.h"
#include "apps/headless/driver.h"

namespace app {

struct BatchRequest {
  enum class Output { File, Print, Preview };
  std::string from;  // dd/mm/yyyy, as typed into depIni
  std::string to;
  std::optional<std::string> time_from;  // HH:MM
  std::optional<std::string> time_to;
  std::optional<std::vector<std::string>> services;  // nullopt: all
  std::optional<std::vector<std::string>> diets;
  std::optional<std::string> variant;  // a title of cbbReportNames; nullopt: the one selected
  Output output{Output::File};
  std::string target;  // the file, the printer (empty: the PDF of print), the folder
  // --if-empty skip: a period without rows outputs nothing.
  bool skip_empty{false};
  // Run from a job file (--job): nobody reads its warnings.
  bool job{false};
};

// The statuses of a batch run besides 0, 1 and 2.
inline constexpr int kNothingToOutput = 3;  // no rows and --if-empty skip: nothing was output
inline constexpr int kJobWarned = 4;        // a job's output was made, with a warning

const std::vector<OptionDeclaration>& batch_options();

// Without --from/--to the period is the current month (local time).
// Throws UsageError.
BatchRequest parse_batch_request(const ParsedOptions& options);

// A --from or --to value as typed into the date field (DD/MM/YYYY): the
// value itself, or a relative form (today, tomorrow, yesterday, today+N,
// today-N, month-start, month-end) counted from `today`. Throws UsageError
// listing the forms.
std::string resolve_batch_date(const char* option, const std::string& value, std::chrono::year_month_day today);

// 0: the output was written (where, and the rows, labels and pages it
// holds, is printed on `out`); 1: the screen refused a filter or the
// output failed (its message on `err`); 2: no report of that title (the
// titles on `err`); kNothingToOutput: no rows with skip_empty;
// kJobWarned: a job's output was made but a warning was told (a paused
// printer queue, no rows, a label the margins cut).
int run_batch_report(const BatchRequest& request, const std::string& branch, Driver& driver, HeadlessFrontEnd& front,
                     std::ostream& out, std::ostream& err);

}  // namespace app
