/*
 * Runs the output checks, the time check and the report-edit checks against a fake screen and
 * compares how each action ends. A test changes the fake's plain arrays, then run() calls a check
 * and turns its ending into one string: "passed", or the log entry written just before ActionEnded
 * was thrown. Expected outcomes are therefore literal log entries, built from the name_of strings.
 * Index 0 of each array is the start field or Servico, index 1 the end field or Dieta. Order is
 * tested by giving one screen two faults, or by comparing positions in the log.
 */
#include "rules/output_checks.h"

#include "case_name.h"
#include "reference_routines.h"
#include "rules/time_of_day.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace {

using rules::Control;
using rules::DateField;
using rules::ListGroup;
using rules::TimeField;

// Thrown by the fake where the real screen's MensErro or CheckValidDate would
// end the action.
struct ActionEnded {};

// These strings become part of the log entries that the tables compare literally, so changing one
// changes the expected outcomes too.
const char* name_of(Control control) {
  switch (control) {
    case Control::rbtListaServico:
      return "rbtListaServico";
    case Control::rbtListaDieta:
      return "rbtListaDieta";
    case Control::depIni:
      return "depIni";
    case Control::depFin:
      return "depFin";
    case Control::medHoraIni:
      return "medHoraIni";
    case Control::medHoraFim:
      return "medHoraFim";
  }
  // Reached only by a value outside the six cases; it keeps the function from running off its end.
  return "?";
}

// The field overloads give the same spellings as the Control overload, so a refused date and a
// failed date check name the field alike.
const char* name_of(DateField field) { return field == DateField::Ini ? "depIni" : "depFin"; }
const char* name_of(TimeField field) { return field == TimeField::Ini ? "medHoraIni" : "medHoraFim"; }
const char* name_of(ListGroup group) { return group == ListGroup::Servico ? "Servico" : "Dieta"; }

std::size_t at(DateField field) { return field == DateField::Ini ? 0 : 1; }
std::size_t at(TimeField field) { return field == TimeField::Ini ? 0 : 1; }
std::size_t at(ListGroup group) { return group == ListGroup::Servico ? 0 : 1; }

// A screen with the filter state in plain fields. Every call is logged in
// order; the log's last entry of an ended action is what ended it.
class RecordingScreen : public rules::OutputCheckPort {
 public:
  // A passing state: valid dates in order, "Todos" in both groups, no times.
  std::array<bool, 2> date_refused{false, false};
  // The texts and the numeric values are independent: the blank tests change only `dates`, the
  // order tests only `date_values`. The defaults lie 30 apart, as 1 and 31 January do.
  std::array<std::string, 2> dates{"01012024", "31012024"};
  std::array<double, 2> date_values{45292.0, 45322.0};
  std::array<bool, 2> lista{false, false};
  // Empty selections still pass by default because `lista` is false for both groups.
  std::array<std::string, 2> selections{"", ""};
  std::array<std::string, 2> times{"", ""};
  // What leaving a time field does to its text; the real rule unless a test
  // needs another exit handler.
  std::function<std::variant<std::string, rules::InvalidTime>(const std::string&)> exit_handler =
      [routines = rules_test::reference_routines()](const std::string& text) {
        return rules::normalise_time_text(text, routines);
      };
  // Affects fail() alone; a refused date or an invalid time throws ActionEnded whatever this says.
  bool fail_returns = false;

  // Mutable because the const getters log their calls too, which lets the tests check when a value
  // was read.
  mutable std::vector<std::string> log;

  void check_valid_date(DateField field) override {
    log.push_back(std::string{"check_valid_date "} + name_of(field));
    if (date_refused[at(field)]) {
      // Logged before the throw, since run() reports the last entry as the outcome.
      log.push_back(std::string{"refused "} + name_of(field));
      throw ActionEnded{};
    }
  }
  bool lista_checked(ListGroup group) const override {
    log.push_back(std::string{"lista_checked "} + name_of(group));
    return lista[at(group)];
  }
  std::string selection(ListGroup group) const override {
    log.push_back(std::string{"selection "} + name_of(group));
    return selections[at(group)];
  }
  std::string date_text(DateField field) const override {
    log.push_back(std::string{"date_text "} + name_of(field));
    return dates[at(field)];
  }
  double date_value(DateField field) const override {
    log.push_back(std::string{"date_value "} + name_of(field));
    return date_values[at(field)];
  }
  // Plays the part of leaving the field: the stored text is replaced by the handler's result, so a
  // later time_text() returns the normalised form. An invalid time leaves the text as it was, logs
  // an entry shaped like one from fail() with the shown time added, and ends the action.
  void normalise_time(TimeField field) override {
    log.push_back(std::string{"normalise_time "} + name_of(field));
    auto result = exit_handler(times[at(field)]);
    if (auto* invalid = std::get_if<rules::InvalidTime>(&result)) {
      log.push_back(std::string{"fail "} + name_of(field) + " Hora_Invalida " + invalid->shown());
      throw ActionEnded{};
    }
    times[at(field)] = std::get<std::string>(result);
  }
  std::string time_text(TimeField field) const override {
    log.push_back(std::string{"time_text "} + name_of(field));
    return times[at(field)];
  }
  // Leaves no log entry, so blank tests don't disturb the last entry or the exact log comparisons.
  bool empty_string(const std::string& text) const override { return rules_test::reference_empty_string(text); }
  void fail(Control focus, const std::string& key) override {
    log.push_back(std::string{"fail "} + name_of(focus) + " " + key);
    if (!fail_returns) {
      throw ActionEnded{};
    }
  }

  // How the action ended: "passed", or the entry that ended it.
  template <typename Check>
  std::string run(Check check) {
    try {
      check(*this);
    } catch (const ActionEnded&) {
      // The log can't be empty here, because each throw of ActionEnded in this class follows a
      // push. Other exceptions pass through to the test.
      return log.back();
    }
    return "passed";
  }

  // Gives the position of the first matching entry, or log.size() when there is none;
  // StopsAtTheFirstRefusedDate uses the latter to show that a call was not made.
  [[nodiscard]] std::size_t first(const std::string& entry) const {
    return static_cast<std::size_t>(std::find(log.begin(), log.end(), entry) - log.begin());
  }
};

// One row: `arrange` spoils a fresh passing screen, and `outcome` is the string run() must return.
// `name` becomes part of the test's name, so it must be unique and hold only letters and digits.
struct CheckCase {
  const char* name;
  std::function<void(RecordingScreen&)> arrange;
  std::string outcome;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the row as
// raw bytes.
std::ostream& operator<<(std::ostream& out, const CheckCase& c) { return out << c.name; }

class OutputChecks : public testing::TestWithParam<CheckCase> {};

TEST_P(OutputChecks, EndsWithTheFirstFailureOnly) {
  RecordingScreen screen;
  GetParam().arrange(screen);
  EXPECT_EQ(screen.run(rules::run_output_checks), GetParam().outcome);
}

// An adapter whose fail() returns must not let the next check, or the
// report, run: the same first failure, and nothing after it.
TEST_P(OutputChecks, StopsEvenWhenFailReturns) {
  RecordingScreen screen;
  // Set before arrange(), so that a row could still override it.
  screen.fail_returns = true;
  GetParam().arrange(screen);
  try {
    rules::run_output_checks(screen);
    // Reached only when the checks return normally, so a row that expects a failure is reported
    // here if nothing stopped the sequence.
    EXPECT_EQ("passed", GetParam().outcome);
  } catch (const std::logic_error&) {
    // The way out when fail() has returned: the sequence must throw std::logic_error itself. The
    // failure must still be the last entry, so even a logged read after it would break the match.
    EXPECT_EQ(screen.log.back(), GetParam().outcome);
  } catch (const ActionEnded&) {
    // Date refusals and invalid times come this way, as the fake throws for them itself.
    EXPECT_EQ(screen.log.back(), GetParam().outcome);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sequence, OutputChecks,
    testing::Values(
        CheckCase{"AllGiven", [](RecordingScreen&) {}, "passed"},
        CheckCase{"StartDateRefused", [](RecordingScreen& s) { s.date_refused[0] = true; }, "refused depIni"},
        CheckCase{"EndDateRefused", [](RecordingScreen& s) { s.date_refused[1] = true; }, "refused depFin"},
        CheckCase{"DateValidityBeforeLists",
                  [](RecordingScreen& s) {
                    // Two faults at once: the outcome names the date, which shows that both
                    // validity checks precede the list checks.
                    s.date_refused[1] = true;
                    s.lista[0] = true;
                  },
                  "refused depFin"},
        CheckCase{"ServiceListEmpty", [](RecordingScreen& s) { s.lista[0] = true; },
                  "fail rbtListaServico Servico_inf"},
        CheckCase{"ServiceListOnlyBlanks",
                  [](RecordingScreen& s) {
                    s.lista[0] = true;
                    // Blanks alone count as nothing chosen, as they do for reference_empty_string.
                    s.selections[0] = "   ";
                  },
                  "fail rbtListaServico Servico_inf"},
        CheckCase{"ServiceListChosen",
                  [](RecordingScreen& s) {
                    s.lista[0] = true;
                    s.selections[0] = "01;02";
                  },
                  "passed"},
        CheckCase{"DietListEmpty", [](RecordingScreen& s) { s.lista[1] = true; }, "fail rbtListaDieta Dieta_inf"},
        CheckCase{"BothListsEmpty",
                  [](RecordingScreen& s) {
                    s.lista = {true, true};
                  },
                  "fail rbtListaServico Servico_inf"},
        CheckCase{"EmptySelectionIgnoredUnderTodos",
                  [](RecordingScreen& s) {
                    s.selections = {"", ""};
                  },
                  "passed"},
        CheckCase{"ListsBeforeDates",
                  [](RecordingScreen& s) {
                    s.lista[0] = true;
                    s.dates = {"", ""};
                  },
                  "fail rbtListaServico Servico_inf"},
        CheckCase{"StartDateBlank",
                  [](RecordingScreen& s) {
                    // Both dates are blank, so the outcome also shows that the start is tested
                    // first.
                    s.dates = {"        ", ""};
                  },
                  "fail depIni DtIni_Deve"},
        CheckCase{"EndDateBlank", [](RecordingScreen& s) { s.dates[1] = ""; }, "fail depFin DtFin_Deve"},
        CheckCase{"EndBeforeStart",
                  [](RecordingScreen& s) {
                    // Start 45322 against end 45321 is one too many; the SameDay row shows that
                    // equal values pass.
                    s.date_values = {45322.0, 45321.0};
                  },
                  "fail depIni DtIni<DtFin"},
        CheckCase{"SameDay",
                  [](RecordingScreen& s) {
                    s.date_values = {45322.0, 45322.0};
                  },
                  "passed"},
        CheckCase{"DatesBeforeTimes",
                  [](RecordingScreen& s) {
                    s.date_values = {45322.0, 45321.0};
                    s.times = {"2500", ""};
                  },
                  "fail depIni DtIni<DtFin"},
        CheckCase{"BothTimesGiven",
                  [](RecordingScreen& s) {
                    s.times = {"0800", "1700"};
                  },
                  "passed"},
        CheckCase{"StartAfterEndTime",
                  [](RecordingScreen& s) {
                    // A window from 22:00 to 06:00 is accepted: the two times are not compared
                    // with each other here.
                    s.times = {"2200", "0600"};
                  },
                  "passed"},
        CheckCase{"BothTimesBlank",
                  [](RecordingScreen& s) {
                    s.times = {"    ", ""};
                  },
                  "passed"},
        CheckCase{"StartTimeInvalid",
                  [](RecordingScreen& s) {
                    // The end is blank as well, yet the invalid start is what gets reported,
                    // because normalising comes before the test for a missing time.
                    s.times = {"2500", ""};
                  },
                  "fail medHoraIni Hora_Invalida 25:00"},
        CheckCase{"EndTimeInvalid",
                  [](RecordingScreen& s) {
                    s.times = {"0800", "0975"};
                  },
                  "fail medHoraFim Hora_Invalida 09:75"},
        CheckCase{"StartTimeMissing",
                  [](RecordingScreen& s) {
                    s.times = {"", "0600"};
                  },
                  "fail medHoraIni HoraIni_Inf"},
        CheckCase{"EndTimeMissing",
                  [](RecordingScreen& s) {
                    // "08" alone is a complete start time (it normalises to "0800"), so only the
                    // end is missing.
                    s.times = {"08", ""};
                  },
                  "fail medHoraFim HoraFim_Inf"}),
    rules_test::case_name<CheckCase>);

TEST(ValidHora, NormalisesStartThenEndBeforeReadingEither) {
  RecordingScreen screen;
  screen.times = {"08", "1"};

  EXPECT_EQ(screen.run(rules::ValidHora), "passed");
  // Short texts are filled out and written back to the screen: "08" becomes "0800" and "1" becomes
  // "0100".
  EXPECT_EQ(screen.times, (std::array<std::string, 2>{"0800", "0100"}));
  const auto start = screen.first("normalise_time medHoraIni");
  const auto end = screen.first("normalise_time medHoraFim");
  ASSERT_LT(start, end);
  EXPECT_LT(end, screen.first("time_text medHoraIni"));
  EXPECT_LT(end, screen.first("time_text medHoraFim"));
}

// The completeness test must see the texts the exit handlers left, not the
// ones typed: an exit handler that fills a blank start reveals which it read.
TEST(ValidHora, ReadsTheTextsAsNormalised) {
  RecordingScreen screen;
  screen.exit_handler = [](const std::string& text) -> std::variant<std::string, rules::InvalidTime> {
    // Only a truly empty text is filled; four blanks stay blank. The start therefore becomes
    // "0800" while the end stays missing. Reading the typed texts instead would find both blank
    // and pass.
    return text.empty() ? std::string{"0800"} : text;
  };
  screen.times = {"", "    "};

  EXPECT_EQ(screen.run(rules::ValidHora), "fail medHoraFim HoraFim_Inf");
}

TEST(ValidHora, ChecksNothingButTheTimes) {
  RecordingScreen screen;
  // Empty lists and blank dates would each stop the full sequence, so passing shows that ValidHora
  // looks at neither.
  screen.lista = {true, true};
  screen.dates = {"", ""};

  EXPECT_EQ(screen.run(rules::ValidHora), "passed");
  for (const auto& entry : screen.log) {
    // rfind with position 0 matches only at the start of the entry, making this a prefix test.
    EXPECT_TRUE(entry.rfind("normalise_time ", 0) == 0 || entry.rfind("time_text ", 0) == 0) << entry;
  }
}

TEST(ReportEditChecks, PassesWhatOnlyTheFullSequenceRefuses) {
  RecordingScreen screen;
  screen.dates = {"", ""};
  screen.lista = {true, true};
  screen.times = {"2500", ""};

  EXPECT_EQ(screen.run(rules::run_report_edit_checks), "passed");
  // Comparing the whole log shows that no list, date text or time was read besides the two
  // validity checks.
  EXPECT_EQ(screen.log, (std::vector<std::string>{"check_valid_date depIni", "check_valid_date depFin"}));
  // The time keeps its typed form, as no exit handler ran on it.
  EXPECT_EQ(screen.times[0], "2500");
}

TEST(ReportEditChecks, StopsAtTheFirstRefusedDate) {
  RecordingScreen start_refused;
  start_refused.date_refused = {true, true};
  EXPECT_EQ(start_refused.run(rules::run_report_edit_checks), "refused depIni");
  // Position equal to the log's size means the end date was never checked after the start was
  // refused.
  EXPECT_EQ(start_refused.first("check_valid_date depFin"), start_refused.log.size());

  RecordingScreen end_refused;
  end_refused.date_refused[1] = true;
  EXPECT_EQ(end_refused.run(rules::run_report_edit_checks), "refused depFin");
}

}  // namespace
