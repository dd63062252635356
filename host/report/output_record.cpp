/*
 * Builds an audit record from the session, the job's definition and the parameters of a run's
 * first query, and sorts a run's output strings by which action they belong to. An output is a
 * plain string: "printer:" with a name, the word "preview", or a file path. The functions that
 * judge an output test those forms directly or through format_of, so a new form of output has to
 * be taught to each of them. No state is kept between calls.
 */
#include "host/report/output_record.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

#include "base/ascii_text.h"
#include "host/db/date_time.h"
#include "host/fw/session.h"
#include "host/report/report_front_end.h"

namespace host::report {

namespace {

// The map's filters by the names its definitions give their parameters;
// a definition without them records the session's branch and nothing else.
struct FilterNames {
  const char* branch = "P_CDFILIAL";
  const char* first_day = "P_DTINI";
  const char* last_day = "P_DTFIN";
  const char* first_time = "P_HRCONSCONFINI";
  const char* last_time = "P_HRCONSCONFFIM";
  const char* services = "P_CDSERVFILI";
  const char* all_services = "P_TCDSERVFILI";
  const char* diets = "P_CDDIETPAD";
  const char* all_diets = "P_TCDDIETPAD";
};

// A parameter that is missing and one that is present but not set both come back as null, so the
// readers below give an empty text for either.
const db::TParam* set_param(const db::TParams& params, const char* name) {
  const auto* param = params.FindParam(name);
  return param != nullptr && param->IsSet() ? param : nullptr;
}

std::string text_of(const db::TParams& params, const char* name) {
  const auto* param = set_param(params, name);
  return param != nullptr ? param->AsString() : std::string();
}

std::string day_of(const db::TParams& params, const char* name) {
  const auto* param = set_param(params, name);
  return param != nullptr ? format_br_date(param->AsDateTime()) : std::string();
}

// Decimal hours, as the map compares them, shown as a clock time.
std::string clock_of(const db::TParams& params, const char* name) {
  const auto* param = set_param(params, name);
  if (param == nullptr) return {};
  const double hours = param->AsFloat();
  // The negated test also catches NaN, which fails both comparisons; such values are shown as the
  // raw number. Hours from 24 to under 48 pass, so 25.5 reads "25:30".
  if (!(hours >= 0 && hours < 48)) return std::to_string(hours);
  // Rounding the total minutes before splitting them carries into the hour: 7.999 gives 480
  // minutes and "08:00", not "07:60".
  const int minutes = static_cast<int>(std::lround(hours * 60.0));
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", (minutes / 60) % 100, minutes % 60);
  return text;
}

// The dash stays when one end is missing, which shows an open range: an empty first and "18:00"
// give "-18:00".
std::string range(const std::string& first, const std::string& last) {
  if (first.empty() && last.empty()) return {};
  return first + "-" + last;
}

// "T" selects every code the list offers; the codes come quoted.
std::string codes_of(const db::TParams& params, const char* codes, const char* all) {
  if (text_of(params, all) == "T") return "Todos";
  std::string list;
  for (const char c : text_of(params, codes))
    if (c != '\'') list.push_back(c);
  return list;
}

// Files go by their extension, lower-cased and without its dot, so "p1.PNG" gives "png"; a name
// without an extension gives an empty format.
std::string format_of(const std::string& output) {
  if (output.starts_with("printer:")) return "printer";
  if (output == "preview") return "screen";
  auto extension = std::filesystem::path(output).extension().string();
  if (!extension.empty()) extension.erase(0, 1);
  extension = base::to_lower_ascii(extension);
  return extension == "json" ? "definition" : extension;
}

}  // namespace

audit::Record output_record(const ReportJob& job, const ReportRunRecord* run, const std::string& action,
                            const std::vector<std::string>& outputs, std::int64_t rows) {
  const auto& session = CurrentSession();
  audit::Record record;
  record.action = action;
  record.operator_code = session.operator_code;
  record.login = session.login;
  record.branch = session.branch;
  record.variant = job.definition().title + " (" + job.definition_path().filename().string() + ")";
  record.rows = rows;
  // Without a run or its queries the filter fields keep their defaults, and an empty branch
  // parameter leaves the session's branch in place.
  if (run != nullptr && !run->queries.empty()) {
    const FilterNames names;
    const auto& params = run->queries.front().params;
    if (const auto branch = text_of(params, names.branch); !branch.empty()) record.branch = branch;
    record.period = range(day_of(params, names.first_day), day_of(params, names.last_day));
    record.window = range(clock_of(params, names.first_time), clock_of(params, names.last_time));
    record.services = codes_of(params, names.services, names.all_services);
    record.diets = codes_of(params, names.diets, names.all_diets);
  }
  // A preview's pages are one output: their folder stands for them.
  std::vector<std::string> shown;
  for (const auto& output : outputs) {
    std::string destination = output;
    if (format_of(output) == "png") destination = std::filesystem::path(output).parent_path().string();
    // Only neighbours are compared: "out/p1.png" and "out/p2.png" in a row become one "out", but
    // the same destination after a different one is listed again.
    if (shown.empty() || shown.back() != destination) shown.push_back(destination);
  }
  for (const auto& destination : shown) {
    if (!record.destination.empty()) record.destination += ", ";
    record.destination += destination;
  }
  // The first output alone decides the format, even when the rest differ.
  if (!outputs.empty()) record.format = format_of(outputs.front());
  return record;
}

std::string output_action(const std::string& routine) {
  if (routine == "sbtPrintClick") return "print";
  if (routine == "sbtPreviewClick") return "preview";
  if (routine == "sbtReportEditClick") return "design";
  // Any other routine name counts as a save.
  return "save";
}

bool is_own_output(const std::string& routine, const std::string& output) {
  // The designer records its saves itself; what it shows or prints from its
  // own preview is recorded as it happens.
  if (routine == "sbtReportEditClick") return format_of(output) == "definition";
  if (routine != "sbtPreviewClick") return true;
  return output == "preview" || format_of(output) == "png";
}

std::string action_of(const std::string& output) {
  if (output.starts_with("printer:")) return "print";
  if (output == "preview" || format_of(output) == "png") return "preview";
  return "save";
}

std::vector<std::string> own_outputs(const ReportRunRecord& run) {
  std::vector<std::string> outputs;
  for (const auto& output : run.outputs)
    if (is_own_output(run.routine, output)) outputs.push_back(output);
  return outputs;
}

void remove_outputs(const std::vector<std::string>& outputs) {
  for (const auto& output : outputs) {
    if (output.starts_with("printer:") || output == "preview") continue;
    std::error_code ignored;
    // With the error code passed in, a file that is already gone or cannot be removed does not
    // throw, and the loop goes on. Removing a folder that still holds something fails the same
    // way, so it goes only with its last page.
    std::filesystem::remove(output, ignored);
    // A preview folder left with no page in it goes too.
    if (format_of(output) == "png") std::filesystem::remove(std::filesystem::path(output).parent_path(), ignored);
  }
}

}  // namespace host::report
