// The order expressions of definitions: what they compute from fields and
// parameters, and which texts are refused on load.
#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "host/report/engine/expression.h"

namespace report_test {
namespace {

using host::report::compare_values;
using host::report::Expression;
using host::report::ExprValue;

// Puts the hours of an overnight window in running order. With a window starting at 22, hour 2 is
// below the start and becomes 2 + 24 = 26, so it sorts after 23.5, which stays as it is. When
// P_DTINIMAIOR is not 'S' the hour passes through unchanged.
constexpr const char* kWindowOrder =
    "if(P_DTINIMAIOR = 'S' and HRCONSCONF < P_HRCONSCONFINI, HRCONSCONF + 24, HRCONSCONF)";

struct Case {
  const char* expression;
  std::map<std::string, std::string> values;  // as the run hands them over: texts
  // Left as {} in a case, this is the null value, so those rows expect the expression to give null
  // instead of failing.
  ExprValue expected;
};

ExprValue evaluate(const Case& c) {
  return Expression::parse(c.expression).evaluate([&](const std::string& name) {
    const auto it = c.values.find(name);
    // A name absent from the map resolves to null, which is how the DESCONHECIDO cases get their
    // operand. The false marks a present text as not null.
    return it == c.values.end() ? ExprValue{} : ExprValue::from_text(it->second, false);
  });
}

TEST(Expressions, ComputeFromFieldsAndParameters) {
  const Case cases[] = {
      {"1 + 2 * 3", {}, {7.0}},
      {"(1 + 2) * 3", {}, {9.0}},
      {"10 - 4 - 3", {}, {3.0}},
      {"-HRCONSCONF + 1", {{"HRCONSCONF", "2"}}, {-1.0}},
      // The overnight window: times before its start come after midnight.
      {kWindowOrder, {{"P_DTINIMAIOR", "S"}, {"HRCONSCONF", "2"}, {"P_HRCONSCONFINI", "22"}}, {26.0}},
      {kWindowOrder, {{"P_DTINIMAIOR", "S"}, {"HRCONSCONF", "23.5"}, {"P_HRCONSCONFINI", "22"}}, {23.5}},
      {kWindowOrder, {{"P_DTINIMAIOR", "N"}, {"HRCONSCONF", "2"}, {"P_HRCONSCONFINI", "0"}}, {2.0}},
      {"'a''b'", {}, {std::string("a'b")}},
      // Field texts that read as numbers compare as numbers; literals stay texts.
      {"A < B", {{"A", "9"}, {"B", "10"}}, {1.0}},
      {"'9' < '10'", {}, {0.0}},
      {"NOME = 'Ana'", {{"NOME", "Ana"}}, {1.0}},
      {"not 0 and 1 or 0", {}, {1.0}},
      {"ORDEM", {{"ORDEM", "3"}}, {3.0}},  // a name that starts like a keyword
      {"DESCONHECIDO + 1", {}, {}},
      {"1 / 0", {}, {}},
      {"DESCONHECIDO = DESCONHECIDO", {}, {0.0}},
  };
  for (const auto& c : cases) {
    const auto value = evaluate(c);
    EXPECT_EQ(compare_values(value, c.expected), 0) << c.expression;
    // The index check pins the kind held (null, number or text), so a pass does not rest on
    // compare_values alone, which is itself under test.
    EXPECT_EQ(value.value.index(), c.expected.value.index()) << c.expression;
  }
}

TEST(Expressions, NamesAreListedOnceInUpperCase) {
  const auto expression = Expression::parse("if(hrconsconf < P_HRCONSCONFINI, HRCONSCONF + 24, hrconsconf)");
  // The vectors are compared in order, so both the upper-casing and the sequence of the names
  // count.
  EXPECT_EQ(expression.names(), (std::vector<std::string>{"HRCONSCONF", "P_HRCONSCONFINI"}));
}

TEST(Expressions, MalformedTextsAreRefusedWithThePosition) {
  for (const char* text : {"", "1 +", "(1", "foo(1)", "'abc", "1 2", "if(1, 2)", "and", "1 = = 2", "#"}) {
    try {
      (void)Expression::parse(text);
      // ADD_FAILURE records the failure without leaving the loop, so the remaining texts are still
      // tried.
      ADD_FAILURE() << "accepted: " << text;
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find("posição"), std::string::npos) << error.what();
    }
  }
}

TEST(Expressions, ValuesOrderNullsThenNumbersThenTexts) {
  const ExprValue null;
  const ExprValue small{1.0};
  const ExprValue large{2.0};
  const ExprValue text{std::string("a")};
  // Only the sign of the result is checked, not its size.
  EXPECT_LT(compare_values(null, small), 0);
  EXPECT_LT(compare_values(small, large), 0);
  EXPECT_LT(compare_values(large, text), 0);
  EXPECT_EQ(compare_values(text, ExprValue{std::string("a")}), 0);
  // The second argument is the null flag.
  EXPECT_TRUE(ExprValue::from_text("", true).is_null());
  EXPECT_TRUE(std::holds_alternative<double>(ExprValue::from_text("22.5", false).value));
}

}  // namespace
}  // namespace report_test
