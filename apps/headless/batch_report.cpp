/*
 * Turns the command-line options into a BatchRequest and then plays it on the screen as a series
 * of driver commands. Parsing settles dates, lists and the single output before anything opens;
 * the run then sets the report settings, opens the screen, types the filters, picks the variant
 * and clicks one output button. After each command the front end's messages are taken and printed,
 * and a refusal among them ends the run. Answers for dialogs are queued before the click that
 * opens the dialog. What was written is read back from the driver and the screen's last run, and
 * decides the summary line and the status.
 */
#include "apps/headless/batch_report.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "apps/interrupt.h"
#include "host/fw/messages.h"
#include "host/report/engine/definition_shadows.h"
#include "host/report/engine/report_definition.h"
#include "host/report/frm_dados_ger_rel.h"
#include "host/report/report_front_end.h"

namespace app {

namespace {

// Cuts at each comma and keeps blanks as part of a code. "12,7" gives 12 and 7, while "12,,7",
// "12," and an empty text each hold an empty code and are refused.
std::vector<std::string> split_list(const std::string& option, const std::string& text) {
  std::vector<std::string> codes;
  std::size_t start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    std::string code = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (code.empty()) throw UsageError("--" + option + ": empty code in '" + text + "'");
    codes.push_back(std::move(code));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return codes;
}

// Stops the run when the last step showed a message: that is the screen
// refusing the request, and its text is what the user needs. A warning
// alone (the run went on) is told and the run goes on.
bool report_messages(HeadlessFrontEnd& front, std::ostream& err, bool* warned = nullptr) {
  // Asked before the messages are taken out, since the answer is about those same messages. A step
  // that showed nothing has to count as "only warnings" here, or every quiet step would stop the
  // run.
  const bool refused = !front.only_warnings();
  const auto messages = front.take_messages();
  for (const auto& message : messages) err << host::EchoMessage(message) << "\n";
  if (warned != nullptr && !messages.empty()) *warned = true;
  return refused;
}

// "375 rows, 12 pages"; a label variant counts labels, one a row.
std::string counts(std::int64_t rows, int pages, bool labels) {
  // An unknown row count arrives as -1 and is shown as 0. One label on two pages reads "1 label on
  // 2 pages"; a page count of 0 is left out altogether.
  std::string text = std::to_string(std::max<std::int64_t>(rows, 0)) + (labels ? " label" : " row");
  if (rows != 1) text += "s";
  if (pages > 0) text += (labels ? " on " : ", ") + std::to_string(pages) + (pages == 1 ? " page" : " pages");
  return text;
}

}  // namespace

// The list is built on the first call and the same one is returned afterwards. The defaults named
// in these texts are applied in parse_batch_request and run_batch_report, so a change there needs
// the text changed here as well.
const std::vector<OptionDeclaration>& batch_options() {
  static const std::vector<OptionDeclaration> declarations{
      {"from", Arity::Required, "DATE",
       "start of the period: DD/MM/YYYY, today, tomorrow, yesterday, today+N, today-N, month-start or month-end "
       "(default: month-start)"},
      {"to", Arity::Required, "DATE", "end of the period, in the same forms (default: month-end)"},
      {"time-from", Arity::Required, "HH:MM", "start of the administration-time window"},
      {"time-to", Arity::Required, "HH:MM", "end of the administration-time window"},
      {"services", Arity::Required, "CODE,...", "only these services of the branch (default: all)"},
      {"diets", Arity::Required, "CODE,...", "only these standard diets (default: all)"},
      {"variant", Arity::Required, "TITLE", "the report of this title in the report list (default: the map)"},
      {"out", Arity::Required, "FILE", "save as FILE.pdf, .xlsx, .csv or .html"},
      {"print", Arity::Optional, "PRINTER", "print (without a printer: the PDF of --print-pdf)"},
      {"preview", Arity::Required, "DIR", "preview as PNG pages in DIR"},
      {"job", Arity::Required, "FILE", "the options of this run from FILE, one \"option = value\" a line"},
      {"if-empty", Arity::Required, "output|skip",
       "a period without rows: output it anyway (default) or output nothing, status 3"},
  };
  return declarations;
}

namespace {

// The batch run types what it is given into the screen, whose masks would
// turn a sloppy "8:30" into 83:00: the forms are checked here first.
std::string checked_form(const char* option, const std::string& value, const char* form) {
  // A letter in the form stands for one digit and any other character for itself. For HH:MM,
  // "08:30" fits and "8:30" fails on its length. Only the shape is checked, so "99:99" passes too.
  const std::size_t length = std::char_traits<char>::length(form);
  bool fits = value.size() == length;
  for (std::size_t i = 0; fits && i < length; ++i) {
    const bool digit = value[i] >= '0' && value[i] <= '9';
    fits = std::isalpha(static_cast<unsigned char>(form[i])) != 0 ? digit : value[i] == form[i];
  }
  if (!fits) throw UsageError("--" + std::string(option) + " '" + value + "' is not in the form " + form);
  return value;
}

// An option that was not given stays nullopt, and run_batch_report then leaves the field as the
// screen filled it.
std::optional<std::string> checked_option(const ParsedOptions& options, const char* option, const char* form) {
  const auto value = options.get(option);
  if (!value) return std::nullopt;
  return checked_form(option, *value, form);
}

std::chrono::year_month_day local_today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // std::tm counts years from 1900 and months from 0, hence the two additions.
  return std::chrono::year{local.tm_year + 1900} / std::chrono::month{static_cast<unsigned>(local.tm_mon + 1)} /
         std::chrono::day{static_cast<unsigned>(local.tm_mday)};
}

std::string typed_date(std::chrono::year_month_day date) {
  char text[16];
  std::snprintf(text, sizeof text, "%02u/%02u/%04d", static_cast<unsigned>(date.day()),
                static_cast<unsigned>(date.month()), static_cast<int>(date.year()));
  return text;
}

}  // namespace

std::string resolve_batch_date(const char* option, const std::string& value, std::chrono::year_month_day today) {
  using namespace std::chrono;
  // The shift is made on a serial day count, so it carries over month and year ends: one day after
  // 31/12/2025 is 01/01/2026.
  const auto shifted = [&](long days) { return typed_date(year_month_day{sys_days{today} + std::chrono::days{days}}); };
  if (value == "today") return shifted(0);
  if (value == "tomorrow") return shifted(1);
  if (value == "yesterday") return shifted(-1);
  if (value == "month-start") return typed_date(today.year() / today.month() / day{1});
  // `last` stands for the month's final day and becomes a real date only in the conversion, which
  // gives 29 for February of a leap year.
  if (value == "month-end") return typed_date(year_month_day{today.year() / today.month() / last});
  // The two size limits leave room for one to four digits, so std::stol can not overflow.
  // "today+7" passes; "today+" and "today+12345" fall through to the date form and are refused
  // there.
  if (value.size() > 6 && value.starts_with("today") && (value[5] == '+' || value[5] == '-') && value.size() <= 10 &&
      std::all_of(value.begin() + 6, value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const long days = std::stol(value.substr(6));
    return shifted(value[5] == '+' ? days : -days);
  }
  // The error is replaced because checked_form knows only the one form, while this option accepts
  // the relative ones as well.
  try {
    return checked_form(option, value, "DD/MM/YYYY");
  } catch (const UsageError&) {
    throw UsageError("--" + std::string(option) + " '" + value +
                     "' is not a date; the forms are DD/MM/YYYY, today, tomorrow, yesterday, today+N, today-N "
                     "(N days), month-start and month-end");
  }
}

BatchRequest parse_batch_request(const ParsedOptions& options) {
  // The `job` flag keeps its default here; the caller has to set it when the options came from a
  // job file.
  BatchRequest request;
  // One reading of the clock, in the machine's time zone, for both dates.
  const auto today = local_today();
  request.from = resolve_batch_date("from", options.get("from").value_or("month-start"), today);
  request.to = resolve_batch_date("to", options.get("to").value_or("month-end"), today);
  request.time_from = checked_option(options, "time-from", "HH:MM");
  request.time_to = checked_option(options, "time-to", "HH:MM");
  if (const auto services = options.get("services")) request.services = split_list("services", *services);
  if (const auto diets = options.get("diets")) request.diets = split_list("diets", *diets);
  request.variant = options.get("variant");
  if (const auto empty = options.get("if-empty")) {
    if (*empty != "output" && *empty != "skip")
      throw UsageError("--if-empty must be output or skip, got '" + *empty + "'");
    request.skip_empty = *empty == "skip";
  }

  // Counted before any target is read, so the last branch below may take it that --preview was
  // given.
  const int outputs = (options.has("out") ? 1 : 0) + (options.has("print") ? 1 : 0) + (options.has("preview") ? 1 : 0);
  if (outputs != 1) throw UsageError("give exactly one of --out FILE, --print [PRINTER] or --preview DIR");
  if (const auto out = options.get("out")) {
    if (out->empty()) throw UsageError("--out needs a file name");
    request.output = BatchRequest::Output::File;
    // Made absolute now, so that a later change of the working directory does not move the output.
    request.target = std::filesystem::absolute(*out).string();
  } else if (const auto printer = options.get("print")) {
    // A bare --print has to arrive as an empty string: with nullopt this branch would be passed
    // over for the preview one. The empty target later leaves the printer of the settings as it
    // is.
    request.output = BatchRequest::Output::Print;
    request.target = *printer;
  } else {
    const auto folder = options.get("preview").value_or("");
    if (folder.empty()) throw UsageError("--preview needs a folder");
    request.output = BatchRequest::Output::Preview;
    request.target = std::filesystem::absolute(folder).string();
  }
  return request;
}

int run_batch_report(const BatchRequest& request, const std::string& branch, Driver& driver, HeadlessFrontEnd& front,
                     std::ostream& out, std::ostream& err) {
  // The changed copy becomes the current settings before the screen opens, and this function does
  // not put the old ones back: the printer or folder stays in force for later reports of the
  // process.
  auto report_settings = host::report::CurrentReportSettings();
  if (request.output == BatchRequest::Output::Print && !request.target.empty())
    report_settings.printer = request.target;
  if (request.output == BatchRequest::Output::Preview) report_settings.preview_dir = request.target;
  host::report::SetReportSettings(report_settings);

  // Runs one driver command and returns false when the screen refused it. Warnings shown by these
  // steps are printed but do not reach `warned`; only output_step below passes it on, so they do
  // not change a job's status.
  const auto step = [&](std::vector<std::string> words) {
    driver.execute(words);
    return !report_messages(front, err);
  };
  // Chooses the codes in the group's search list; a code the list does not
  // hold is refused before anything runs.
  const auto choose = [&](const char* list_radio, const char* search_button, const std::vector<std::string>& codes,
                          const char* what) {
    if (!step({"click", list_radio})) return false;
    // Queued directly: a code may be any text, "none" included.
    front.queue_choice(codes);
    if (!step({"click", search_button})) return false;
    // The dialog takes the queued codes while the click is still running. Codes that are still
    // pending afterwards mean that no dialog asked for them, and going on would run the report
    // without the filter.
    if (front.choice_pending()) {
      err << "vmq35000: the " << what << " search did not open\n";
      return false;
    }
    return true;
  };

  bool warned = false;
  bool labels_output = false;
  // The driver throws AnswerError when a queued answer could not be used; the catch at the end
  // turns it into status 1. A UsageError is not caught here and goes on to the caller.
  try {
    if (!step({"open"})) return 1;
    if (driver.screen() == nullptr) {
      err << "vmq35000: the screen did not open\n";
      return 1;
    }
    // A screen bound to the session's branch keeps it: the field is then
    // closed to the user, and the defaults already hold the branch.
    if (driver.can_focus("medFilial") && !step({"type", "medFilial", branch})) return 1;
    // Typing moves the focus, so the exit handler of a field runs when the next one is entered. A
    // refusal of the start date may therefore show only in the step that types the end date.
    if (!step({"type", "depIni", request.from})) return 1;
    if (!step({"type", "depFin", request.to})) return 1;
    if (request.time_from && !step({"type", "medHoraIni", *request.time_from})) return 1;
    if (request.time_to && !step({"type", "medHoraFim", *request.time_to})) return 1;
    if (request.services && !choose("rbtListaServico", "btpServico", *request.services, "service")) return 1;
    if (request.diets && !choose("rbtListaDieta", "btpDieta", *request.diets, "diet")) return 1;
    if (request.variant) {
      const auto& titles = driver.screen()->cbbReportNames.Items();
      // A user's copy is listed under its mark and is asked for by its title.
      auto found = std::find(titles.begin(), titles.end(), *request.variant);
      // The exact title is tried first, so a listed report wins over a user's copy that carries
      // the same title plus the mark.
      if (found == titles.end())
        found = std::find(titles.begin(), titles.end(), *request.variant + std::string(host::report::kUserCopyMark));
      if (found == titles.end()) {
        err << "vmq35000: --variant: no report titled \"" << host::EchoText(*request.variant)
            << "\"; the reports are:\n";
        for (const auto& title : titles) err << "  " << title << "\n";
        return 2;
      }
      if (!step({"select", "cbbReportNames", *found})) return 1;
    }

    // What the output will hold is said after it: the definition tells
    // whether its rows are labels; with --if-empty skip the rows are
    // counted before anything goes out.
    const ReportInProgress cancellable;  // Ctrl+C cancels the report, leaving nothing behind
    auto& screen = *driver.screen();
    const auto definition_path = screen.SelectedDefinitionPath();
    bool labels = false;
    try {
      const auto definition = host::report::load_definition(definition_path);
      labels = definition.labels.has_value();
      if (request.skip_empty) {
        // The probe is a job of its own that serves only to count the rows. Returning on 0 comes
        // before any output button is clicked, which is what keeps the printer and the target file
        // untouched.
        host::report::ReportJob probe(screen, definition_path, definition);
        if (probe.run_queries() == 0) {
          out << "VMQ350: no rows from " << request.from << " to " << request.to << ": nothing "
              << (request.output == BatchRequest::Output::Print ? "printed" : "written") << " (if-empty = skip)\n";
          return kNothingToOutput;
        }
      }
    } catch (const std::exception& error) {
      // A cancelled query can end up here as an exception like any other, so the interrupt is
      // asked about first; otherwise Ctrl+C would be told as a failed report with status 1.
      if (interrupted()) {
        err << "vmq35000: interrupted\n";
        return 130;
      }
      // The output itself says what is wrong with the definition or its
      // queries, as the screen says it.
      if (request.skip_empty) {
        err << "vmq35000: " << error.what() << "\n";
        return 1;
      }
    }

    // Starts the page count afresh, so that pages() in the summary tells of this output alone.
    driver.report_front().reset_pages();
    const auto output_step = [&](std::vector<std::string> words) {
      driver.execute(words);
      return !report_messages(front, err, &warned);
    };
    bool done = false;
    switch (request.output) {
      case BatchRequest::Output::File:
        // The name has to be waiting before the click, because the save dialog asks for it while
        // the click runs.
        front.queue_file_name(request.target);
        done = output_step({"click", "sbtSalvarComo"});
        break;
      case BatchRequest::Output::Print:
        done = output_step({"click", "sbtPrint"});
        break;
      case BatchRequest::Output::Preview:
        done = output_step({"click", "sbtPreview"});
        break;
    }
    // Looked at before `done`, since a cancelled report may also have shown a message and would
    // then return 1. 130 is the shell's usual status for a process ended by Ctrl+C (128 + 2).
    if (interrupted()) {
      err << "vmq35000: interrupted\n";
      return 130;
    }
    if (!done) return 1;
    labels_output = labels;
  } catch (const AnswerError& error) {
    err << "vmq35000: " << error.what() << "\n";
    return 1;
  }

  const auto& outputs = driver.last_outputs();
  // A click that showed no refusal is not yet proof of an output; an empty list is a failure even
  // without a message.
  if (outputs.empty()) {
    err << "vmq35000: the report wrote no output\n";
    return 1;
  }
  const auto* run = driver.screen()->LastRun();
  // -1 means that the row count is unknown. It is kept apart from 0 so that the warning about a
  // period without rows is not given for it.
  const std::int64_t rows = run != nullptr ? run->rows : -1;
  // The preview writes one file a page, so the number of files is the number of pages; for the
  // other outputs the report front end has counted them.
  const int pages = request.output == BatchRequest::Output::Preview ? static_cast<int>(outputs.size())
                                                                    : driver.report_front().pages();
  const std::string held = counts(rows, pages, labels_output);
  switch (request.output) {
    case BatchRequest::Output::File:
      out << "VMQ350 saved to " << host::EchoText(outputs.back()) << ": " << held << "\n";
      break;
    case BatchRequest::Output::Print:
      // The eight characters "printer:" mark an output that went to a queue, and substr(8) leaves
      // the printer's name: "printer:Ward2" is told as Ward2. Without them the text is the path of
      // a file.
      if (outputs.back().rfind("printer:", 0) == 0)
        out << "VMQ350 sent to printer " << host::EchoText(outputs.back().substr(8)) << ": " << held << "\n";
      else
        out << "VMQ350 printed to " << host::EchoText(outputs.back()) << ": " << held << "\n";
      break;
    case BatchRequest::Output::Preview:
      out << "VMQ350 preview: " << outputs.size() << " page(s) in " << host::EchoText(request.target) << ": " << held
          << "\n";
      break;
  }
  if (rows == 0) {
    err << "vmq35000: warning: no rows from " << request.from << " to " << request.to
        << ": the output holds none (--if-empty skip outputs nothing)\n";
    warned = true;
  }
  // A job has nobody to read its warnings: its status tells them.
  if (request.job && warned) {
    err << "vmq35000: the job's output was made with the warning(s) above (status " << kJobWarned << ")\n";
    return kJobWarned;
  }
  return 0;
}

}  // namespace app
