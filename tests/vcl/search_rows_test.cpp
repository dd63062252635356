#include "host/vcl/search_rows.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vcl {
namespace {

std::vector<std::vector<std::string>> texts(const SearchRows& rows) {
  std::vector<std::vector<std::string>> result;
  for (const auto row : rows) {
    auto& cells = result.emplace_back();
    for (std::string_view cell : row) cells.emplace_back(cell);
  }
  return result;
}

TEST(SearchRows, KeepsEveryCellOfRowsOfAnyWidth) {
  SearchRows rows;
  EXPECT_TRUE(rows.empty());
  rows.push_back({"S01", "Clínica Médica"});
  rows.push_back({"", ""});
  rows.push_back(std::vector<std::string>{"S'03"});
  rows.push_back({});
  ASSERT_EQ(rows.size(), 4U);
  EXPECT_EQ(texts(rows), (std::vector<std::vector<std::string>>{{"S01", "Clínica Médica"}, {"", ""}, {"S'03"}, {}}));
  EXPECT_EQ(rows[0][1], "Clínica Médica");
  EXPECT_EQ(rows.at(2).at(0), "S'03");
  EXPECT_THROW(rows.at(4), std::out_of_range);
  EXPECT_THROW(rows.at(2).at(1), std::out_of_range);
}

TEST(SearchRows, CopyKeepsItsRowsWhenTheOriginalChangesAndTheOtherWayRound) {
  SearchRows original;
  original.push_back({"S01", "um"});
  SearchRows copy = original;
  EXPECT_EQ(copy, original);
  original.push_back({"S02", "dois"});
  EXPECT_EQ(copy.size(), 1U);
  EXPECT_EQ(original.size(), 2U);
  copy.push_back({"X09", "nove"});
  EXPECT_EQ(original[1][0], "S02");
  EXPECT_EQ(copy[1][0], "X09");
  EXPECT_NE(copy, original);
}

}  // namespace
}  // namespace vcl
