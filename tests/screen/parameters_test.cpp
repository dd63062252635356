// The report query parameters as a report run receives them.
#include <gtest/gtest.h>

#include <cmath>

#include "host/db/date_time.h"
#include "screen_fixture.h"

namespace screen_test {
namespace {

// A parameter list as a report query declares it.
host::db::TParams declared(std::initializer_list<const char*> names) {
  // The parameters get a name but no value, so IsSet later tells whether the handler touched them.
  host::db::TParams params;
  for (const char* name : names) params.CreateParam(name);
  return params;
}

host::db::TParams all_ten() {
  return declared({"P_DTINI", "P_DTFIN", "P_CDFILIAL", "P_CDSERVFILI", "P_TCDSERVFILI", "P_CDDIETPAD", "P_TCDDIETPAD",
                   "P_HRCONSCONFINI", "P_HRCONSCONFFIM", "P_DTINIMAIOR"});
}

class ParametersTest : public ScreenTest {
 protected:
  host::db::TParams bind(const char* start_time, const char* end_time) {
    // Both fields are written on every call, so no case inherits a time from the one before. The
    // other filters stay as the test left them.
    screen().medHoraIni.Text(start_time);
    screen().medHoraFim.Text(end_time);
    auto params = all_ten();
    bool handled = false;
    screen().rpddPadraoBeforeGetQueryParams(params, handled);
    EXPECT_FALSE(handled);
    return params;
  }
};

// An empty start is bound as 0 and an empty end as 23:59, which is 23 + 59/60 = 23.98333333 at
// eight decimals. A start after the end gives "S" and equal times give "N"; 2200 with an empty end
// gives "S" too.
TEST_F(ParametersTest, TimeWindowAndMidnightFlag) {
  struct Case {
    const char* start;
    const char* end;
    double ini;
    double fim;
    const char* flag;
  };
  const Case cases[] = {
      {"0830", "1700", 8.5, 17.0, "N"},     {"2200", "0600", 22.0, 6.0, "S"}, {"0800", "0800", 8.0, 8.0, "N"},
      {"2200", "", 22.0, 23.98333333, "S"}, {"", "", 0.0, 23.98333333, "N"},  {"", "0600", 0.0, 6.0, "N"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.start) + "-" + c.end);
    const auto params = bind(c.start, c.end);
    EXPECT_EQ(params.ParamByName("P_HRCONSCONFINI").ValueType(), host::db::TFieldType::ftFloat);
    EXPECT_DOUBLE_EQ(params.ParamByName("P_HRCONSCONFINI").AsFloat(), c.ini);
    EXPECT_DOUBLE_EQ(params.ParamByName("P_HRCONSCONFFIM").AsFloat(), c.fim);
    EXPECT_EQ(params.ParamByName("P_DTINIMAIOR").AsString(), c.flag);
  }
}

TEST_F(ParametersTest, PeriodBranchAndLists) {
  auto& s = screen();
  // Day first: this is 1 December, as the EncodeDate call below confirms.
  s.depIni.Text("01/12/2026");
  s.depFin.Text("31/12/2026");
  auto params = bind("", "");
  EXPECT_EQ(params.ParamByName("P_DTINI").ValueType(), host::db::TFieldType::ftDateTime);
  EXPECT_DOUBLE_EQ(params.ParamByName("P_DTINI").AsDateTime(), host::EncodeDate(2026, 12, 1));
  EXPECT_DOUBLE_EQ(params.ParamByName("P_DTFIN").AsDateTime(), host::EncodeDate(2026, 12, 31));
  EXPECT_EQ(params.ParamByName("P_CDFILIAL").AsString(), "0001");
  EXPECT_EQ(params.ParamByName("P_CDSERVFILI").AsString(), "");
  EXPECT_EQ(params.ParamByName("P_CDSERVFILI").ValueType(), host::db::TFieldType::ftString);
  EXPECT_EQ(params.ParamByName("P_TCDSERVFILI").AsString(), "T");
  EXPECT_EQ(params.ParamByName("P_TCDDIETPAD").AsString(), "T");

  // Has to come before the click on btpServico, which starts out disabled.
  ASSERT_TRUE(click(s.rbtListaServico));
  // Queued before the click, so that the lookup finds its answer when the button opens it.
  front.choices.push_back(std::vector<std::string>{"UTI01", "CIR01"});
  ASSERT_TRUE(click(s.btpServico));
  ASSERT_TRUE(click(s.rbtListaDieta));  // "Lista" with nothing chosen
  params = bind("", "");
  // The codes come out quoted, joined by bare commas and sorted, not in the order of choosing.
  EXPECT_EQ(params.ParamByName("P_CDSERVFILI").AsString(), "'CIR01','UTI01'");
  EXPECT_EQ(params.ParamByName("P_TCDSERVFILI").AsString(), "");
  EXPECT_EQ(params.ParamByName("P_CDDIETPAD").AsString(), "");
  EXPECT_EQ(params.ParamByName("P_TCDDIETPAD").AsString(), "");
  // Tells a bound empty text from a parameter that was never set.
  EXPECT_TRUE(params.ParamByName("P_CDDIETPAD").IsSet());
}

// A report may declare just some of the names, or none of them. Unknown ones are left alone, and
// the branch lookup opens either way.
TEST_F(ParametersTest, OnlyDeclaredNamesAreSetAndTheBranchLookupOpens) {
  auto& s = screen();
  auto none = declared({"P_OTHER"});
  bool handled = false;
  s.rpddPadraoBeforeGetQueryParams(none, handled);
  EXPECT_FALSE(none.ParamByName("P_OTHER").IsSet());
  EXPECT_TRUE(s.qryAuxFilial.Active());
  EXPECT_EQ(s.qryAuxFilialNMFILIAL.AsString(), "Hospital Central");

  // Names match regardless of case: the value is set under p_cdfilial and read back as P_CDFILIAL.
  auto some = declared({"p_cdfilial", "P_DTINIMAIOR"});
  s.rpddPadraoBeforeGetQueryParams(some, handled);
  EXPECT_EQ(some.ParamByName("P_CDFILIAL").AsString(), "0001");
  EXPECT_EQ(some.ParamByName("P_DTINIMAIOR").AsString(), "N");
}

TEST_F(ParametersTest, ATimeThatIsNotANumberStopsTheBinding) {
  auto& s = screen();
  // Reachable from the designer: a raw text the conversion refuses.
  s.medHoraIni.Text("");
  s.medHoraFim.Text("");
  vcl::TMaskEdit& start = s.medHoraIni;
  start.EditMask("");  // let a non-digit text through, as a host script could
  // The hour piece 1a is not a number. With the mask in place the letter would have been dropped.
  start.Text("1a00");
  auto params = all_ten();
  bool handled = false;
  // The failure ends inside Dispatch, which returns false and leaves the message to be read below.
  const bool completed = vcl::Application().Dispatch([&] { s.rpddPadraoBeforeGetQueryParams(params, handled); });
  EXPECT_FALSE(completed);
  EXPECT_EQ(last_message(), "Valor inválido. A quantidade de horas deve estar no formato 'HH:MM'.");
  // These checks pin the order of binding: the lists come first, then the times and the flag, and
  // the branch lookup opens last. A refused time therefore leaves the list partly filled and the
  // lookup closed.
  EXPECT_TRUE(params.ParamByName("P_TCDDIETPAD").IsSet());
  EXPECT_FALSE(params.ParamByName("P_HRCONSCONFINI").IsSet());
  EXPECT_FALSE(params.ParamByName("P_DTINIMAIOR").IsSet());
  EXPECT_FALSE(s.qryAuxFilial.Active());
}

}  // namespace
}  // namespace screen_test
