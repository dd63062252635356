#pragma once
// What a multi-select search chose, in words every front end shows the
// same way: the hint of the search button and of the control it fills.
#include <string>
#include <vector>

#include "host/vcl/front_end.h"

namespace app {

struct ChosenEntries {
  // "CODE - Name" a line, in list order; the first ten, then "e mais N".
  // Empty when nothing was chosen.
  std::string summary;
  // How many entries of the list were chosen (rows outside it and repeats
  // left out).
  int count{0};
};

ChosenEntries summarize_choice(const vcl::SearchRequest& request, std::vector<int> rows);

}  // namespace app
