// The words both hosts show for a multi-select choice: which rows count,
// and how a row reads whatever column holds its code.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/selection_summary.h"

namespace {

// One choice and the words expected for it. The chosen numbers are row indexes in any order, and
// may repeat or lie outside the list.
struct Case {
  const char* name;
  std::vector<std::vector<std::string>> rows;
  int key_column;
  std::vector<int> chosen;
  std::string summary;
  int count;
};

// With three rows, the choice 2, 0, 2, -1, 3 keeps only 0 and 2: the second 2 is a repeat, and -1
// and 3 name no row. The summary follows the list, so A comes before C, and the count is 2.
TEST(SelectionSummary, CountsEachRowOfTheListOnceInListOrder) {
  const std::vector<Case> cases = {
      {"nothing", {{"A", "Alfa"}}, 0, {}, "", 0},
      {"repeats and rows outside the list left out",
       {{"A", "Alfa"}, {"B", "Beta"}, {"C", "Gama"}},
       0,
       {2, 0, 2, -1, 3},
       "A - Alfa\nC - Gama",
       2},
      {"a row without a name is its code", {{"A", ""}, {"B", "Beta"}}, 0, {1, 0}, "A\nB - Beta", 2},
      {"the code from its own column, the other cells after it",
       {{"Clínica", "CLM", "Norte"}},
       1,
       {0},
       "CLM - Clínica Norte",
       1},
  };
  for (const auto& item : cases) {
    vcl::SearchRequest request;
    request.key_column = item.key_column;
    for (const auto& row : item.rows) request.rows.push_back(row);
    const auto chosen = app::summarize_choice(request, item.chosen);
    EXPECT_EQ(chosen.summary, item.summary) << item.name;
    EXPECT_EQ(chosen.count, item.count) << item.name;
  }
}

}  // namespace
