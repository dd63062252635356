/*
 * Checks what bind_report_parameters sets on a report query: which names, in what order, through
 * which typed setter and with what values. RecordingReport stands for both sides of the port,
 * holding the filter state that the binding reads and recording each assignment, time conversion
 * and opening of the branch lookup. The tests cover the full table, the list and time rules, each
 * name held alone, and a conversion that throws part way. They share the row order of
 * report_parameter_names, which decides what has already been set when a conversion is refused.
 */
#include "rules/report_parameters.h"

#include "case_name.h"
#include "reference_routines.h"
#include "rules/time_of_day.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <ostream>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace {

using rules::DateField;
using rules::ListGroup;
using rules::TimeField;

// Thrown where the real StTimeToReal would show "ValCons_Inv" and end the action.
struct ConversionRefused {};

// `type` records which setter was called, so a right value sent through the wrong setter still
// fails. The variant lets numbers and texts share one vector and keep their common order.
struct Assignment {
  std::string type;  // "datetime", "string" or "float"
  std::string name;
  std::variant<double, std::string> value;

  // Lets EXPECT_EQ compare whole vectors, with type, name and value all having to match exactly.
  bool operator==(const Assignment&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Assignment& a) {
  out << a.type << ' ' << a.name << '=';
  // Prints whichever alternative the variant holds, so a failed comparison shows readable
  // assignments.
  std::visit([&](const auto& v) { out << v; }, a.value);
  return out;
}

std::size_t at(DateField field) { return field == DateField::Ini ? 0 : 1; }
std::size_t at(TimeField field) { return field == TimeField::Ini ? 0 : 1; }
std::size_t at(ListGroup group) { return group == ListGroup::Servico ? 0 : 1; }

// A report query's parameter list and the screen's filter state, recording
// what the binding sets, in order.
class RecordingReport : public rules::ReportParameterPort {
 public:
  // Starts with all the names held. Being a sorted set it carries no table order; the order in
  // `assigned` comes from the binding's own calls.
  std::set<std::string> held{rules::report_parameter_names.begin(), rules::report_parameter_names.end()};
  std::array<double, 2> dates{45292.0, 45322.0};
  std::string branch = "0001";
  std::array<bool, 2> todos{true, true};
  std::array<std::string, 2> selections{"", ""};
  std::array<std::string, 2> times{"", ""};

  std::vector<Assignment> assigned;
  std::vector<std::string> unheld_set;  // setters asked for a name the list lacks
  std::vector<std::string> converted;   // texts given to StTimeToReal
  int aux_filial_opened = 0;

  bool exist_param(const std::string& name) const override { return held.count(name) != 0; }
  void set_datetime(const std::string& name, double value) override { record("datetime", name, value); }
  void set_string(const std::string& name, const std::string& value) override { record("string", name, value); }
  void set_float(const std::string& name, double value) override { record("float", name, value); }
  double date_value(DateField field) const override { return dates[at(field)]; }
  std::string branch_text() const override { return branch; }
  bool todos_checked(ListGroup group) const override { return todos[at(group)]; }
  std::string selection(ListGroup group) const override { return selections[at(group)]; }
  std::string time_text(TimeField field) const override { return times[at(field)]; }
  bool empty_string(const std::string& text) const override { return rules_test::reference_empty_string(text); }
  // The text is recorded before it is converted, so a refused text appears in `converted` as well.
  // A text without a valid time throws and ends the binding; a valid one gives decimal hours, such
  // as 8.5 for "0830".
  long double time_to_real(const std::string& text) override {
    converted.push_back(text);
    const auto hours = rules::time_text_to_hours(text, rules_test::reference_routines());
    if (!hours) {
      throw ConversionRefused{};
    }
    return *hours;
  }
  void open_aux_filial() override { ++aux_filial_opened; }

  // Keeps order and repeats, so a name set twice would show up twice.
  [[nodiscard]] std::vector<std::string> assigned_names() const {
    std::vector<std::string> names;
    for (const auto& a : assigned) {
      names.push_back(a.name);
    }
    return names;
  }

  // Returns the first assignment of that name, or nullptr when it was not set, which is why tests
  // assert on the pointer before using it. It points into `assigned` and is good only until that
  // vector grows or changes.
  [[nodiscard]] const Assignment* find(const std::string& name) const {
    const auto it = std::find_if(assigned.begin(), assigned.end(), [&](const Assignment& a) { return a.name == name; });
    return it == assigned.end() ? nullptr : &*it;
  }

 private:
  void record(const char* type, const std::string& name, std::variant<double, std::string> value) {
    // An unheld name is noted but the assignment is still recorded, so a wrong set shows in both
    // lists.
    if (held.count(name) == 0) {
      unheld_set.push_back(name);
    }
    assigned.push_back({type, name, std::move(value)});
  }
};

TEST(BindReportParameters, SetsEveryHeldRowInTableOrderWithItsType) {
  RecordingReport report;
  report.todos = {true, false};
  report.selections = {"ignored", "'D1','D2'"};
  report.times = {"0830", "1700"};

  rules::bind_report_parameters(report);

  const std::vector<Assignment> expected{
      {"datetime", "P_DTINI", 45292.0},
      {"datetime", "P_DTFIN", 45322.0},
      {"string", "P_CDFILIAL", std::string{"0001"}},
      {"string", "P_CDSERVFILI", std::string{}},
      {"string", "P_TCDSERVFILI", std::string{"T"}},
      {"string", "P_CDDIETPAD", std::string{"'D1','D2'"}},
      {"string", "P_TCDDIETPAD", std::string{}},
      {"float", "P_HRCONSCONFINI", 8.5},
      {"float", "P_HRCONSCONFFIM", 17.0},
      {"string", "P_DTINIMAIOR", std::string{"N"}},
  };
  EXPECT_EQ(report.assigned, expected);
  EXPECT_EQ(report.aux_filial_opened, 1);

  std::vector<std::string> names{rules::report_parameter_names.begin(), rules::report_parameter_names.end()};
  // Ties the published name list to the order in which the binding really sets the values.
  EXPECT_EQ(names, report.assigned_names());
}

// `list_value` is expected in P_CDSERVFILI and P_CDDIETPAD, `all_value` in P_TCDSERVFILI and
// P_TCDDIETPAD.
struct ListCase {
  const char* name;
  bool todos;
  std::string selection;
  std::string list_value;
  std::string all_value;
};

std::ostream& operator<<(std::ostream& out, const ListCase& c) { return out << c.name; }

class ListParameters : public testing::TestWithParam<ListCase> {};

TEST_P(ListParameters, FollowOnlyTheTodosButton) {
  const auto& c = GetParam();
  RecordingReport report;
  // Both groups get the same state, so each row tests the rule for Servico and Dieta together.
  report.todos = {c.todos, c.todos};
  report.selections = {c.selection, c.selection};

  rules::bind_report_parameters(report);

  for (const auto* name : {"P_CDSERVFILI", "P_CDDIETPAD"}) {
    ASSERT_NE(report.find(name), nullptr) << name;
    EXPECT_EQ(report.find(name)->value, (std::variant<double, std::string>{c.list_value})) << name;
  }
  for (const auto* name : {"P_TCDSERVFILI", "P_TCDDIETPAD"}) {
    ASSERT_NE(report.find(name), nullptr) << name;
    EXPECT_EQ(report.find(name)->value, (std::variant<double, std::string>{c.all_value})) << name;
  }
}

// The selection " 'S1' " must keep its outer blanks, and a list with nothing chosen leaves both
// parameters empty rather than falling back to "T".
INSTANTIATE_TEST_SUITE_P(Modes, ListParameters,
                         testing::Values(ListCase{"TodosIgnoresTheSelection", true, "'S1','S2'", "", "T"},
                                         ListCase{"TodosWithNothingChosen", true, "", "", "T"},
                                         ListCase{"ListaPassesTheSelectionUnchanged", false, " 'S1' ", " 'S1' ", ""},
                                         ListCase{"ListaWithNothingChosen", false, "", "", ""}),
                         rules_test::case_name<ListCase>);

// `start_after_end` is the expected P_DTINIMAIOR: "S" when the start is later than the end, "N"
// otherwise, equal times included.
struct WindowCase {
  const char* name;
  std::string start;
  std::string end;
  double start_hours;
  double end_hours;
  std::string start_after_end;
};

std::ostream& operator<<(std::ostream& out, const WindowCase& c) { return out << c.name; }

class TimeWindowParameters : public testing::TestWithParam<WindowCase> {};

TEST_P(TimeWindowParameters, GiveDecimalHoursAndTheStartAfterEndFlag) {
  const auto& c = GetParam();
  RecordingReport report;
  report.times = {c.start, c.end};

  rules::bind_report_parameters(report);

  ASSERT_NE(report.find("P_HRCONSCONFINI"), nullptr);
  ASSERT_NE(report.find("P_HRCONSCONFFIM"), nullptr);
  ASSERT_NE(report.find("P_DTINIMAIOR"), nullptr);
  // EXPECT_DOUBLE_EQ allows only a few units in the last place, so the rounding of the hours
  // matters: 23:59 is 23 + 59/60, expected as 23.98333333 with eight decimals.
  EXPECT_DOUBLE_EQ(std::get<double>(report.find("P_HRCONSCONFINI")->value), c.start_hours);
  EXPECT_DOUBLE_EQ(std::get<double>(report.find("P_HRCONSCONFFIM")->value), c.end_hours);
  EXPECT_EQ(std::get<std::string>(report.find("P_DTINIMAIOR")->value), c.start_after_end);
}

// A blank start counts as 0 and a blank end as 23:59 in the window values. Incomplete texts are
// read by position: "083" is 8 hours 3 minutes, or 8.05, and "  45" is 45 minutes, or 0.75, so the
// start is later and the flag is "S".
INSTANTIATE_TEST_SUITE_P(Windows, TimeWindowParameters,
                         testing::Values(WindowCase{"DayShift", "0830", "1700", 8.5, 17.0, "N"},
                                         WindowCase{"Overnight", "2200", "0600", 22.0, 6.0, "S"},
                                         WindowCase{"EqualTimes", "0800", "0800", 8.0, 8.0, "N"},
                                         // the flag compares the raw texts, where a blank end is 0
                                         WindowCase{"StartOnly", "2200", "", 22.0, 23.98333333, "S"},
                                         WindowCase{"BothBlank", "", "", 0.0, 23.98333333, "N"},
                                         WindowCase{"BothOnlyBlanks", "    ", "    ", 0.0, 23.98333333, "N"},
                                         WindowCase{"EndOnly", "", "0600", 0.0, 6.0, "N"},
                                         WindowCase{"AsTypedFromTheDesigner", "083", "  45", 8.05, 0.75, "S"}),
                         rules_test::case_name<WindowCase>);

TEST(BindReportParameters, BlankTimesConvertTheDefaultTextsForTheWindowOnly) {
  RecordingReport report;
  rules::bind_report_parameters(report);
  // The first two conversions serve the window values, with defaults in place of the blanks; the
  // last two serve the flag, which gets the blank texts as they are.
  EXPECT_EQ(report.converted, (std::vector<std::string>{"0000", "2359", "", ""}));
}

struct OneName {
  const char* name;
  const char* type;
};

std::ostream& operator<<(std::ostream& out, const OneName& c) { return out << c.name; }

class SingleParameter : public testing::TestWithParam<OneName> {};

// A query may declare any subset; each row stands on its own.
TEST_P(SingleParameter, IsTheOnlyOneSetWhenTheOnlyOneHeld) {
  RecordingReport report;
  report.held = {GetParam().name};
  // Valid times are needed because the window and flag rows convert them; 22:00 to 06:00 suits
  // every row.
  report.times = {"2200", "0600"};

  rules::bind_report_parameters(report);

  ASSERT_EQ(report.assigned_names(), std::vector<std::string>{GetParam().name});
  EXPECT_EQ(report.assigned.front().type, GetParam().type);
  EXPECT_TRUE(report.unheld_set.empty());
  // The lookup is opened once whichever parameter is held.
  EXPECT_EQ(report.aux_filial_opened, 1);
}

// Written out by hand rather than taken from report_parameter_names, so that the test below
// compares two separate lists. The types here are the setters expected for each name.
constexpr std::array<OneName, 10> parameter_table{{
    {"P_DTINI", "datetime"},
    {"P_DTFIN", "datetime"},
    {"P_CDFILIAL", "string"},
    {"P_CDSERVFILI", "string"},
    {"P_TCDSERVFILI", "string"},
    {"P_CDDIETPAD", "string"},
    {"P_TCDDIETPAD", "string"},
    {"P_HRCONSCONFINI", "float"},
    {"P_HRCONSCONFFIM", "float"},
    {"P_DTINIMAIOR", "string"},
}};

INSTANTIATE_TEST_SUITE_P(Rows, SingleParameter, testing::ValuesIn(parameter_table), rules_test::case_name<OneName>);

TEST(ReportParameterNames, AreTheTableInOrder) {
  for (std::size_t row = 0; row < parameter_table.size(); ++row) {
    // at() checks the bounds, so a shorter name list fails instead of being read past its end.
    EXPECT_EQ(rules::report_parameter_names.at(row), parameter_table.at(row).name) << row;
  }
}

TEST(BindReportParameters, OpensTheBranchLookupWhenNoNameIsHeld) {
  RecordingReport report;
  report.held = {"P_OTHER"};
  // Neither text is a time, so converting either would throw; the test passes only if times are
  // left alone when no held parameter needs them.
  report.times = {"ab", "cd"};

  rules::bind_report_parameters(report);

  EXPECT_TRUE(report.assigned.empty());
  EXPECT_TRUE(report.converted.empty());
  EXPECT_EQ(report.aux_filial_opened, 1);
}

// An empty `held` means the full default list. `set_before` names what must already be set, in
// order, when the conversion throws.
struct RefusalCase {
  const char* name;
  std::set<std::string> held;
  std::string start;
  std::string end;
  std::vector<std::string> set_before;
};

std::ostream& operator<<(std::ostream& out, const RefusalCase& c) { return out << c.name; }

class ConversionRefusal : public testing::TestWithParam<RefusalCase> {};

TEST_P(ConversionRefusal, KeepsEarlierValuesSetsNoLaterOneAndOpensNothing) {
  const auto& c = GetParam();
  RecordingReport report;
  if (!c.held.empty()) {
    report.held = c.held;
  }
  report.times = {c.start, c.end};

  EXPECT_THROW(rules::bind_report_parameters(report), ConversionRefused);
  EXPECT_EQ(report.assigned_names(), c.set_before);
  // The lookup is opened only after the parameters are bound, so a refusal leaves the count at
  // zero.
  EXPECT_EQ(report.aux_filial_opened, 0);
}

// The rows that come before the first time conversion in the table.
const std::vector<std::string> first_seven{"P_DTINI",       "P_DTFIN",     "P_CDFILIAL",  "P_CDSERVFILI",
                                           "P_TCDSERVFILI", "P_CDDIETPAD", "P_TCDDIETPAD"};

// Works on a copy, leaving `first_seven` unchanged for the row that uses it alone.
std::vector<std::string> first_seven_and(const std::string& name) {
  auto names = first_seven;
  names.push_back(name);
  return names;
}

// "ab00" stops the binding at the start time, after seven rows; "12ab" stops it one row later. In
// the last row neither window parameter is held, so "1-30" is refused by the flag's own
// conversion, with only P_DTINI set.
INSTANTIATE_TEST_SUITE_P(
    Midway, ConversionRefusal,
    testing::Values(RefusalCase{"AtTheStartTime", {}, "ab00", "1700", first_seven},
                    RefusalCase{"AtTheEndTime", {}, "0800", "12ab", first_seven_and("P_HRCONSCONFINI")},
                    RefusalCase{"AtTheFlagOnly", {"P_DTINI", "P_DTINIMAIOR"}, "0800", "1-30", {"P_DTINI"}}),
    rules_test::case_name<RefusalCase>);

}  // namespace
