// The filters reach the main query only as bound values: a list or a code
// holding quotes or SQL text selects by its literal value, never changes the
// statement.
#include <set>
#include <sstream>

#include "report_fixture.h"

namespace report_test {
namespace {

// One case of the table below. apply is a plain function pointer, so the lambdas given for it
// cannot capture; each changes only the filters its case is about.
struct Selection {
  const char* what;
  void (*apply)(Filters&);
  std::set<std::string> services;  // of the rows selected
  int rows;
};

// Drops the header line, adds what stands before the first ';' of every other line to services,
// and returns the number of those lines as text. Repeated codes fold into one set entry but still
// count as rows; a line without ';' goes in whole.
std::string first_fields_after_header(const std::string& csv, std::set<std::string>& services) {
  std::istringstream lines(csv);
  std::string line;
  std::getline(lines, line);
  int count = 0;
  while (std::getline(lines, line)) {
    services.insert(line.substr(0, line.find(';')));
    ++count;
  }
  return std::to_string(count);
}

// The counts check each other: S01 has 6 of the 10 rows, S02 and S2' together the other 4, and S2'
// alone 1, which leaves 3 for S02.
const Selection kSelections[] = {
    {"all services and diets", [](Filters&) {}, {"S01", "S02", "S2'"}, 10},
    {"one service",
     [](Filters& f) {
       f.all_services = false;
       f.services = "'S01'";
     },
     {"S01"},
     6},
    {"two services",
     [](Filters& f) {
       f.all_services = false;
       // A doubled quote inside a quoted code stands for one quote, so 'S2''' names the code S2'.
       f.services = "'S02','S2'''";
     },
     {"S02", "S2'"},
     4},
    {"code holding a quote",
     [](Filters& f) {
       f.all_services = false;
       f.services = "'S2'''";
     },
     {"S2'"},
     1},
    {"list mode with nothing chosen", [](Filters& f) { f.all_services = false; }, {}, 0},
    {"list pretending to be SQL",
     [](Filters& f) {
       f.all_services = false;
       f.services = "' OR 1=1 --";
     },
     {},
     0},
    {"list closing the quote",
     [](Filters& f) {
       f.all_services = false;
       // After the opening quote every quote is doubled, so the text never closes its first code,
       // and S01 must not be selected.
       f.services = "'S01'') OR (''1''=''1";
     },
     {},
     0},
    {"separator inside a code",
     [](Filters& f) {
       f.all_services = false;
       // The comma is inside the quotes: this is one code, S01,S02, and not the two services,
       // which would give rows.
       f.services = "'S01,S02'";
     },
     {},
     0},
    {"branch pretending to be SQL", [](Filters& f) { f.branch = "F001' OR '1'='1"; }, {}, 0},
    {"one diet",
     [](Filters& f) {
       f.all_diets = false;
       f.diets = "'D03'";
     },
     {"S01"},
     2},
    {"diet list as SQL",
     [](Filters& f) {
       f.all_diets = false;
       // The list starts with a well-formed 'D01', yet what follows it must make the whole list
       // select nothing.
       f.diets = "'D01') OR ('x'='x";
     },
     {},
     0},
    {"morning window",
     [](Filters& f) {
       // Hours are decimal: 8.5 is 08:30.
       f.hour_start = 8.5;
       f.hour_end = 17.0;
     },
     {"S01", "S02", "S2'"},
     4},
    // The nights of 01/03 and 02/03: the early hours of 01/03 belong to the
    // night before the period, those of 02/03 to the night of 01/03.
    {"window across midnight",
     [](Filters& f) {
       f.hour_start = 22.0;
       f.hour_end = 6.0;
       f.starts_after_end = "S";
     },
     {"S01"},
     2},
    {"one day", [](Filters& f) { f.end = host::EncodeDate(2024, 3, 1); }, {"S01", "S02", "S2'"}, 9},
};

class Parameters : public ReportTest {};

TEST_F(Parameters, SelectionsMatchByValue) {
  for (const auto& selection : kSelections) {
    SCOPED_TRACE(selection.what);
    // Cases set only what they change, so without this reset an all_services = false would carry
    // over into the cases after it.
    filters_ = Filters{};
    selection.apply(filters_);
    auto run = context();
    const auto file = dir_ / "mapa.csv";
    const auto summary = host::report::save_report(definition_, run, file);
    std::set<std::string> services;
    // substr throws on a file shorter than three bytes, so a selection without rows must still
    // write the mark.
    auto csv = read_file(file).substr(3);  // after the byte order mark
    EXPECT_EQ(first_fields_after_header(csv, services), std::to_string(selection.rows));
    EXPECT_EQ(summary.rows, selection.rows);
    // The CSV quotes nothing here, but strip a quoted code just in case.
    std::set<std::string> unquoted;
    for (auto s : services) unquoted.insert(s.size() > 1 && s.front() == '"' ? s.substr(1, s.size() - 2) : s);
    // Sets ignore order and repeats, which is why the row counts are compared separately above.
    EXPECT_EQ(unquoted, selection.services);
  }
}

TEST_F(Parameters, BeforeQueryGetsTheDeclaredParametersUnset) {
  auto run = context();
  std::vector<std::string> names;
  // Called while save_report runs; it captures names by reference to hand the parameters out to
  // the check at the end.
  run.before_query = [&](const host::report::QueryDefinition& query, host::db::TParams& params) {
    EXPECT_EQ(query.name, "qryMapa");
    for (const auto& param : params) {
      names.push_back(param.Name());
      EXPECT_FALSE(param.IsSet()) << param.Name();
    }
    EXPECT_EQ(params.ParamByName("P_DTINI").DataType(), host::db::TFieldType::ftDateTime);
    EXPECT_EQ(params.ParamByName("P_HRCONSCONFFIM").DataType(), host::db::TFieldType::ftFloat);
    EXPECT_EQ(params.ParamByName("P_CDFILIAL").DataType(), host::db::TFieldType::ftString);
  };
  host::report::save_report(definition_, run, dir_ / "mapa.csv");
  // Also fails if the callback never ran, since names would then be empty, or if it ran twice,
  // giving 20.
  EXPECT_EQ(names.size(), 10u);
}

}  // namespace
}  // namespace report_test
