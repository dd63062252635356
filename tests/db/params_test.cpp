/*
 * Covers the parameter list and the way its values reach a statement. The first cases look at
 * lookup by name, the difference between empty and unset, and conversion on reading. The last one
 * runs bind_params against a fake statement that writes down the calls it gets, so no database is
 * needed.
 */
#include "host/db/params.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "host/db/driver.h"

namespace host::db {
namespace {

TEST(Params, LooksNamesUpWithoutRegardToCase) {
  TParams params;
  params.CreateParam("P_CDFILIAL", TFieldType::ftString);
  params.ParamByName("p_cdfilial").AsString("0001");
  EXPECT_EQ(params.ParamByName("P_CDFILIAL").AsString(), "0001");
  // The pointer is to the list's own element, not to a copy. An absent name gives null here,
  // whereas ParamByName throws.
  EXPECT_EQ(params.FindParam("P_CdFilial"), &params[0]);
  EXPECT_EQ(params.FindParam("P_CDFILIA"), nullptr);
}

TEST(Params, MissingNameIsAnErrorNamingIt) {
  TParams params;
  params.CreateParam("P_A");
  try {
    params.ParamByName("P_MISSING");
    FAIL() << "no error";
  } catch (const std::out_of_range& error) {
    EXPECT_NE(std::string(error.what()).find("P_MISSING"), std::string::npos) << error.what();
  }
}

// The two states must stay apart because bind_params sends an empty string as text and an unset
// parameter as null. The setter also fixes the type, which is unknown until then.
TEST(Params, EmptyStringIsAValueNotAnUnsetParameter) {
  TParam param("P_CDFILIAL");
  EXPECT_FALSE(param.IsSet());
  EXPECT_EQ(param.ValueType(), TFieldType::ftUnknown);
  param.AsString("");
  EXPECT_TRUE(param.IsSet());
  EXPECT_EQ(param.ValueType(), TFieldType::ftString);
  EXPECT_EQ(param.AsString(), "");
  param.Clear();
  EXPECT_FALSE(param.IsSet());
}

TEST(Params, ReadsConvertWhereTheyCanAndRefuseOtherwise) {
  TParam param("P");
  param.AsFloat(23.98333333);
  // All eight decimals must survive; a fixed six-decimal format would give 23.983333.
  EXPECT_EQ(param.AsString(), "23.98333333");
  param.AsDateTime(EncodeDate(2024, 2, 29) + EncodeTime(8, 30, 0));
  EXPECT_EQ(param.ValueType(), TFieldType::ftDateTime);
  EXPECT_EQ(param.AsString(), "2024-02-29 08:30:00");
  param.AsString("8.5");
  EXPECT_EQ(param.AsFloat(), 8.5);
  // Text is read as a date in the day/month/year form, although a stored date reads back as ISO
  // text.
  param.AsString("29/02/2024");
  EXPECT_EQ(param.AsDateTime(), EncodeDate(2024, 2, 29));
  // Text that is neither a number nor a date throws instead of reading as zero.
  param.AsString("oito");
  EXPECT_THROW(param.AsFloat(), std::invalid_argument);
  EXPECT_THROW(param.AsDateTime(), std::invalid_argument);
}

// Records what bind_params asks of a statement.
class RecordingStatement final : public Statement {
 public:
  explicit RecordingStatement(std::vector<std::string> names) : names_(std::move(names)) {}
  const std::vector<std::string>& parameter_names() const override { return names_; }
  void bind_null(std::string_view name) override { calls.push_back("null " + std::string(name)); }
  void bind_text(std::string_view name, std::string_view value) override {
    calls.push_back("text " + std::string(name) + "=" + std::string(value));
  }
  void bind_real(std::string_view name, double value) override {
    // std::to_string prints six decimals, which is why 8.5 is expected as 8.500000 below.
    calls.push_back("real " + std::string(name) + "=" + std::to_string(value));
  }
  void bind_datetime(std::string_view name, TDateTime value) override {
    calls.push_back("datetime " + std::string(name) + "=" + format_iso_compact(value));
  }
  // From here to the column readers the answers are those of an empty result, enough to satisfy
  // the interface.
  bool step() override { return false; }
  void reset() override {}
  int column_count() const override { return 0; }
  std::string_view column_name(int) const override { return {}; }
  bool column_is_null(int) const override { return true; }
  std::string_view column_text(int) const override { return {}; }
  double column_real(int) const override { return 0; }

  // Kept in call order, so the test checks the sequence of the binds as well as their values.
  std::vector<std::string> calls;

 private:
  std::vector<std::string> names_;
};

// The statement's markers drive the binding, not the list: P_NOT_IN_STATEMENT leaves no call,
// while P_NOT_IN_LIST is bound as null.
TEST(Params, BindParamsBindsEachMarkerByTheSetterThatGaveItsValue) {
  TParams params;
  params.CreateParam("P_TEXT").AsString("");
  params.CreateParam("P_DATE").AsDateTime(EncodeDate(2024, 1, 31));
  params.CreateParam("P_HOUR").AsFloat(8.5);
  params.CreateParam("P_UNSET");
  params.CreateParam("P_NOT_IN_STATEMENT").AsString("x");
  // The lower-case p_text must still find P_TEXT, and the bind is recorded under the marker's own
  // spelling.
  RecordingStatement statement({"p_text", "P_DATE", "P_HOUR", "P_UNSET", "P_NOT_IN_LIST"});
  bind_params(statement, params);
  EXPECT_EQ(statement.calls, (std::vector<std::string>{"text p_text=", "datetime P_DATE=2024-01-31",
                                                       "real P_HOUR=8.500000", "null P_UNSET", "null P_NOT_IN_LIST"}));
}

}  // namespace
}  // namespace host::db
