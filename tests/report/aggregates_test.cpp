// Exact sums and the summary tree: totals equal the sum of what the lines
// show, and lines come in the order the definition asks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/report/engine/aggregates.h"
#include "host/report/engine/summary_tree.h"

namespace report_test {
namespace {

using host::report::ExactSum;
using host::report::Expression;
using host::report::ExprValue;
using host::report::RowCells;
using host::report::SummaryNode;
using host::report::SummaryTree;

TEST(ExactSums, AddDecimalTextsWithoutBinaryError) {
  struct Case {
    std::vector<const char*> values;
    const char* expected;
  };
  const Case cases[] = {
      {{"0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1", "0.1"}, "1"},
      {{"1.1", "2.2"}, "3.3"},
      {{"250.5", "-0.5"}, "250"},
      {{"-2.25", "1"}, "-1.25"},
      {{"1e3", "0.5"}, "1000.5"},   // an exponent goes through a double
      {{"abc", "", "7"}, "7"},      // what is not a number adds nothing
      {{"0.0000005"}, "0.000001"},  // the seventh decimal rounds
      {{"+3", "000.50"}, "3.5"},
      {{}, "0"},
  };
  for (const auto& c : cases) {
    ExactSum sum;
    for (const char* value : c.values) sum.add(value);
    EXPECT_EQ(sum.text(), c.expected);
    EXPECT_FALSE(sum.unknown());
  }
}

// A null adds nothing, but the sum then knows it left a value out; a text
// that is not a number does not make it so.
TEST(ExactSums, ANullLeavesTheSumKnownToBeIncomplete) {
  host::report::Totals totals(2);
  totals.add({"375.0", "1"});
  totals.add({std::nullopt, "x"});
  totals.add({"93.8", std::nullopt});
  EXPECT_EQ(totals.count(), 3);
  EXPECT_EQ(totals.sum(0).text(), "468.8");
  EXPECT_TRUE(totals.sum(0).unknown());
  EXPECT_EQ(totals.sum(1).text(), "1");
  EXPECT_TRUE(totals.sum(1).unknown());
  host::report::Totals known(1);
  known.add({"x"});
  EXPECT_FALSE(known.sum(0).unknown());
}

// A row of (date, hour, diet, volume) as texts.
class Row : public RowCells {
 public:
  explicit Row(std::vector<std::string> cells, std::vector<bool> nulls = {})
      : cells_(std::move(cells)), nulls_(std::move(nulls)) {
    // Brings the null flags to one per cell, so a row given without flags has no null and
    // is_null() can index any of its columns.
    nulls_.resize(cells_.size(), false);
  }
  // The view points into this row's own strings and holds no longer than the row does; the column
  // must be within the row.
  std::string_view text(int column) const override { return cells_[static_cast<std::size_t>(column)]; }
  bool is_null(int column) const override { return nulls_[static_cast<std::size_t>(column)]; }

 private:
  std::vector<std::string> cells_;
  std::vector<bool> nulls_;
};

constexpr int kDate = 0, kHour = 1, kDiet = 2, kVolume = 3;

// Gives the first key part of each child in the children's present order, so one comparison checks
// both which lines exist and how they are sorted.
std::vector<std::string> keys(const SummaryNode& node) {
  std::vector<std::string> out;
  for (const auto& child : node.children) out.push_back(child.key.at(0));
  return out;
}

// Three levels, date, hour and diet, with the volume summed. The expression moves hours before 22
// into the following day: 22 stays 22, 0 becomes 24 and 2 becomes 26, so a night's hours sort in
// the order they pass.
SummaryTree night_tree() {
  const auto order = Expression::parse("if(HOUR < 22, HOUR + 24, HOUR)");
  return SummaryTree(4, {{{kDate}}, {{kHour}}, {{kDiet}}}, {kVolume}, [order](std::size_t level, const RowCells& row) {
    // Hours are level 1; the other levels get an empty value and so have no order of their own.
    if (level != 1) return ExprValue{};
    return order.evaluate([&](const std::string&) { return ExprValue::from_text(row.text(kHour), false); });
  });
}

// The five volumes add up to 261.3, and four of the rows fall on the first day. The two B rows at
// 22 fold into one line with 100.1 + 100.2 = 200.3, although an A row came between them.
TEST(SummaryTrees, FoldRowsIntoLinesWithTheirTotals) {
  auto tree = night_tree();
  for (const auto& row : {Row({"2026-12-01", "22", "B", "100.1"}), Row({"2026-12-01", "22", "A", "50"}),
                          Row({"2026-12-01", "22", "B", "100.2"}), Row({"2026-12-01", "2", "A", "10"}),
                          Row({"2026-12-02", "22", "A", "1"})}) {
    tree.add(row);
  }
  tree.sort();
  const auto& root = tree.root();
  EXPECT_EQ(root.totals.count(), 5);
  EXPECT_EQ(root.totals.sum(0).text(), "261.3");
  ASSERT_EQ(keys(root), (std::vector<std::string>{"2026-12-01", "2026-12-02"}));
  const auto& first_day = root.children[0];
  EXPECT_EQ(first_day.totals.count(), 4);
  // 22 comes before 2 because 2 is ordered as 26.
  ASSERT_EQ(keys(first_day), (std::vector<std::string>{"22", "2"}));
  const auto& ten_pm = first_day.children[0];
  // No order on diets: they keep the order they first came in.
  ASSERT_EQ(keys(ten_pm), (std::vector<std::string>{"B", "A"}));
  EXPECT_EQ(ten_pm.children[0].totals.count(), 2);
  EXPECT_EQ(ten_pm.children[0].totals.sum(0).text(), "200.3");
  // A line keeps the cells of the first row that made it, not of the latest.
  EXPECT_EQ(ten_pm.children[0].first_row.at(kVolume), "100.1");
}

TEST(SummaryTrees, OrderTimesByTheWindowWhateverTheQueryOrder) {
  auto tree = night_tree();
  // As the query orders them: by the time of day.
  for (const char* hour : {"0", "2", "6", "22", "23.5", "23.98333333"}) tree.add(Row({"2026-12-01", hour, "A", "1"}));
  tree.sort();
  EXPECT_EQ(keys(tree.root().children.at(0)), (std::vector<std::string>{"22", "23.5", "23.98333333", "0", "2", "6"}));
}

// The two rows with a null diet share one line, separate from the line of "A". Both are counted,
// but the second has a null volume, so the sum stays 5. Without an order function that line stays
// first, as it came first.
TEST(SummaryTrees, NullKeysAndNullValuesAreLinesAndAddNothing) {
  SummaryTree tree(4, {{{kDiet}}}, {kVolume}, {});
  tree.add(Row({"2026-12-01", "8", "", "5"}, {false, false, true, false}));
  tree.add(Row({"2026-12-01", "8", "", "x"}, {false, false, true, true}));
  tree.add(Row({"2026-12-01", "8", "A", "2"}));
  tree.sort();
  ASSERT_EQ(tree.root().children.size(), 2u);
  EXPECT_EQ(tree.root().children[0].totals.count(), 2);
  EXPECT_EQ(tree.root().children[0].totals.sum(0).text(), "5");
  EXPECT_TRUE(tree.root().children[0].first_nulls.at(kDiet));
}

}  // namespace
}  // namespace report_test
