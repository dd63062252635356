// The report's main query (the fixture the report definition carries as
// well) against the sample data: each filter keeps exactly its rows, and a
// one-month run of one branch reads through indexes only.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "data_test_support.h"
#include "embedded_sql.h"
#include "prescription_generator.h"

namespace vmq::data::testing {
namespace {

// std::unique drops only neighbouring duplicates, so the values are sorted first; the result is
// therefore in ascending order.
std::vector<std::string> distinct(const std::vector<Administration>& rows,
                                  const std::function<std::string(const Administration&)>& key) {
  std::vector<std::string> values;
  for (const auto& row : rows) values.push_back(key(row));
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

TEST(MainQuery, EachFilterKeepsItsRowsAndDropsTheOthers) {
  const auto db = open_sample_database();
  // The default filter, December 2026 of branch 0001, is the baseline. Each case below must select
  // within it, because its expected count is taken from these rows.
  const auto everything = run_main_query(db, {});
  ASSERT_FALSE(everything.empty());

  ReportFilter services;
  services.all_services = "";
  // Each key carries its own single quotes inside the one text value, and commas separate the
  // keys.
  services.services = "'UTI01','CLM01'";
  ReportFilter diets;
  diets.all_diets = "";
  diets.diets = "'EP01','NP01','EF01'";
  ReportFilter day_window;
  day_window.time_from = 8.5;
  day_window.time_to = 17.0;
  ReportFilter night_window;
  night_window.time_from = 22.0;
  night_window.time_to = 6.0;
  night_window.across_midnight = "S";
  // The nights of 01/12 to 30/12: their mornings (02/12 to 31/12) are inside
  // the month the other filters are compared with.
  night_window.date_to = "2026-12-30";
  ReportFilter one_week;
  one_week.date_from = "2026-12-24";
  one_week.date_to = "2026-12-31";
  ReportFilter other_branch;
  other_branch.branch = "0002";

  // Each predicate restates its filter in C++, apart from the SQL. For the night window, 23:30 on
  // 05/12 counts, and so does 03:00 on 31/12, which ends the night of 30/12. 03:00 on 01/12 does
  // not, as it belongs to the night of 30/11.
  const struct {
    const char* name;
    ReportFilter filter;
    std::function<bool(const Administration&)> keeps;
  } cases[] = {
      {"service list", services, [](const Administration& r) { return r.service == "UTI01" || r.service == "CLM01"; }},
      {"diet list", diets,
       [](const Administration& r) { return r.diet == "EP01" || r.diet == "NP01" || r.diet == "EF01"; }},
      {"08:30 to 17:00", day_window, [](const Administration& r) { return r.hours >= 8.5 && r.hours <= 17.0; }},
      {"22:00 to 06:00", night_window,
       [](const Administration& r) {
         return (r.hours >= 22.0 && r.date <= "2026-12-30") || (r.hours <= 6.0 && r.date >= "2026-12-02");
       }},
      {"one week", one_week, [](const Administration& r) { return r.date >= "2026-12-24"; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto kept = run_main_query(db, c.filter);
    const auto expected = std::count_if(everything.begin(), everything.end(), c.keeps);
    // A predicate matching no row or every row would prove nothing about the filter, so the sample
    // must hold rows on both sides.
    EXPECT_GT(expected, 0);
    EXPECT_LT(expected, static_cast<long>(everything.size()));
    // The equal count shows that no row is missing, and the check after it that no wrong row took
    // its place.
    EXPECT_EQ(static_cast<long>(kept.size()), expected);
    EXPECT_TRUE(std::all_of(kept.begin(), kept.end(), c.keeps));
  }

  // Both halves of the window must be present: a query that handled one side of midnight only
  // would be caught here by name.
  const auto night = run_main_query(db, night_window);
  EXPECT_TRUE(std::any_of(night.begin(), night.end(), [](const auto& r) { return r.hours >= 22.0; }));
  EXPECT_TRUE(std::any_of(night.begin(), night.end(), [](const auto& r) { return r.hours <= 6.0; }));

  const auto north = run_main_query(db, other_branch);
  EXPECT_FALSE(north.empty());
  // An Administration has no branch field, so the branch is judged through its services: each
  // service found must be registered under 0002.
  const auto branch_services = column_values(db, "SELECT CDSERVFILI FROM SERVICO WHERE CDFILIAL = '0002' ORDER BY 1");
  for (const auto& service : distinct(north, [](const auto& r) { return r.service; })) {
    EXPECT_NE(std::find(branch_services.begin(), branch_services.end(), service), branch_services.end()) << service;
  }
}

// "Todos" is every service the branch's list offers, and no other.
TEST(MainQuery, AllServicesAreTheServicesTheListOffers) {
  const auto db = open_sample_database();
  const auto services = distinct(run_main_query(db, {}), [](const auto& r) { return r.service; });
  const auto offered = column_values(
      db,
      "SELECT CDSERVFILI FROM SERVICO WHERE CDFILIAL = '0001' AND IDTIPOSERV = 'D' AND IDTPSERVHOSP = '1' ORDER BY 1");
  // The check runs one way. A listed service without administrations in the period is no error,
  // but a service outside the list is.
  for (const auto& service : services) {
    EXPECT_NE(std::find(offered.begin(), offered.end(), service), offered.end()) << service;
  }
  for (const char* unlisted : {"PSA01", "AMB01", "HDI01"}) {
    EXPECT_EQ(std::find(services.begin(), services.end(), unlisted), services.end()) << unlisted;
  }
}

TEST(MainQuery, ListWithAQuoteOrCommaInsideAKeyMatchesNothingElse) {
  // The list is data: a key holding the separator or a quote stays one key.
  const auto db = open_sample_database();
  // The first text has one pair of quotes around both codes, so it is a single key that no service
  // has. The third would return rows if the list were pasted into the SQL text, and the last lacks
  // the quotes that mark a key.
  for (const char* list : {"'UTI01,CLM01'", "'UTI01'',''CLM01'", "') OR 1=1 --", "UTI01"}) {
    SCOPED_TRACE(list);
    ReportFilter filter;
    filter.all_services = "";
    filter.services = list;
    EXPECT_TRUE(run_main_query(db, filter).empty());
  }
}

TEST(MainQuery, RowsComeInServicePatientAdmissionDateTimeOrder) {
  const auto db = open_sample_database();
  const auto rows = run_main_query(db, {});
  // std::tie keeps references into the row, so the parameter must stay a reference; a copy would
  // be gone when the key is compared. Admission follows the name so that patients who share a name
  // are not mixed, and dates sort correctly as text because they are YYYY-MM-DD.
  const auto key = [](const Administration& r) {
    return std::tie(r.service, r.patient_name, r.admission, r.date, r.hours, r.diet);
  };
  EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); }));
}

// A full scan of a table (as opposed to walking an index) grows with the
// whole database instead of with the month and branch asked for.
std::vector<std::string> table_scans(const std::vector<std::string>& plan) {
  std::vector<std::string> scans;
  for (const auto& step : plan) {
    // In SQLite's plan text, SEARCH marks a lookup and SCAN a walk over everything. "SCAN X" is
    // collected and "SCAN X USING INDEX Y" is not. The covering form needs its own test because
    // "USING INDEX" does not occur inside "USING COVERING INDEX".
    if (step.rfind("SCAN ", 0) == 0 && step.find("USING INDEX") == std::string::npos &&
        step.find("USING COVERING INDEX") == std::string::npos) {
      scans.push_back(step);
    }
  }
  return scans;
}

// The plan is checked on the sample and on a generated database of 20000 administrations, since
// the planner may choose differently when the contents differ. The lists and the night window are
// tried too, because they use other conditions of the same query.
TEST(MainQuery, OneMonthOfOneBranchScansNoTable) {
  ScratchFolder folder;
  GeneratorOptions options;
  options.rows = 20000;
  options.out = (folder.path() / "generated.db").string();
  write_prescription_database(options, schema_sql(), lookup_sql());

  ReportFilter lists;
  lists.all_services = "";
  lists.services = "'UTI01','CLM01'";
  lists.all_diets = "";
  lists.diets = "'EP01'";
  ReportFilter night;
  night.time_from = 22.0;
  night.time_to = 6.0;
  night.across_midnight = "S";

  for (const std::string& database : {std::string(VMQ_SAMPLE_DB), options.out}) {
    const auto db = open_read_only(database);
    for (const auto& filter : {ReportFilter{}, lists, night}) {
      SCOPED_TRACE(database + " services '" + filter.services + "' diets '" + filter.diets + "'");
      const auto plan = main_query_plan(db, filter);
      // An empty plan contains no scans and would pass the next check without proving anything.
      ASSERT_FALSE(plan.empty());
      EXPECT_EQ(table_scans(plan), std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace vmq::data::testing
