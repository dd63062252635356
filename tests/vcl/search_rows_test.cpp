/*
 * Checks a table of text rows that is either filled row by row or shows cells another object
 * holds. Rows of both kinds go through texts(), which copies them into plain vectors to compare.
 * The tests cover uneven rows, copies that part when either changes, choice of columns, refused
 * shapes and how long held cells live.
 */
#include "host/vcl/search_rows.h"

#include <gtest/gtest.h>

#include <memory>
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
  // Two empty cells must stay distinct from the row with no cells pushed below.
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
  // Both tables now have a second row at index 1, and each must keep its own.
  copy.push_back({"X09", "nove"});
  EXPECT_EQ(original[1][0], "S02");
  EXPECT_EQ(copy[1][0], "X09");
  EXPECT_NE(copy, original);
}

// Two rows of three columns held by someone else, as a data set holds them:
// "S01" "Clínica" "" / "S02" "" "x" (the empty cells may be nulls).
struct HeldCells {
  std::string text = "S01ClínicaS02x";
  // Byte offset where each cell ends, row by row; a cell starts where the previous one ended.
  // "Clínica" runs from 3 to 11, eight bytes because í takes two in UTF-8, and a repeated offset
  // such as 11, 11 is an empty cell.
  std::vector<std::size_t> ends = {3, 11, 11, 14, 14, 15};

  SharedCells cells(std::shared_ptr<const void> owner = {}) const { return {std::move(owner), text, ends, 3, 2}; }
};

TEST(SearchRows, ShowsHeldCellsInTheColumnsAskedFor) {
  const HeldCells held;
  struct Case {
    std::vector<std::size_t> columns;
    std::vector<std::vector<std::string>> shown;
  };
  // Columns may be reordered, repeated or left out; with none asked for, both rows remain, without
  // cells.
  const Case cases[] = {
      {{0, 1, 2}, {{"S01", "Clínica", ""}, {"S02", "", "x"}}},
      {{2, 0}, {{"", "S01"}, {"x", "S02"}}},
      {{1, 1}, {{"Clínica", "Clínica"}, {"", ""}}},
      {{}, {{}, {}}},
  };
  for (const Case& c : cases) {
    const SearchRows rows(held.cells(), c.columns);
    EXPECT_EQ(texts(rows), c.shown);
  }
  EXPECT_THROW(SearchRows(held.cells(), {3}), std::invalid_argument);
  // Three rows of three need nine ends, and six are given.
  EXPECT_THROW(SearchRows(SharedCells{{}, held.text, held.ends, 3, 3}, {0}), std::invalid_argument);
  // The ends reach 15, but this text has three bytes.
  EXPECT_THROW(SearchRows(SharedCells{{}, "S01", held.ends, 3, 2}, {0}), std::invalid_argument);
  EXPECT_THROW(SearchRows(held.cells(), {0}).at(2), std::out_of_range);
}

TEST(SearchRows, HeldCellsStayAliveWithTheRowsAndAChangeCopiesThemFirst) {
  auto held = std::make_shared<HeldCells>();
  const SearchRows shown(held->cells(held), {1, 0});
  SearchRows changed = shown;
  const std::weak_ptr<HeldCells> watch = held;
  // A weak_ptr owns nothing, so from here only the rows can keep the cells alive.
  held.reset();
  ASSERT_FALSE(watch.expired()) << "the rows keep what they show alive";
  changed.push_back({"Pediatria", "S03"});
  EXPECT_EQ(texts(changed),
            (std::vector<std::vector<std::string>>{{"Clínica", "S01"}, {"", "S02"}, {"Pediatria", "S03"}}));
  EXPECT_EQ(texts(shown), (std::vector<std::vector<std::string>>{{"Clínica", "S01"}, {"", "S02"}}));
}

}  // namespace
}  // namespace vcl
