/*
 * Turns the rows picked in a search into a count and a short text, after sorting them and dropping
 * repeats and numbers outside the list.
 */
#include "apps/selection_summary.h"

#include <algorithm>

namespace app {

namespace {

constexpr std::size_t kListed = 10;

std::string row_text(const vcl::SearchRequest& request, vcl::SearchRows::Row row) {
  // A negative key column becomes a huge index here: no cell matches it, and the code stays empty.
  const auto key = static_cast<std::size_t>(request.key_column);
  std::string names;
  for (std::size_t c = 0; c < row.size(); ++c) {
    if (c == key || row[c].empty()) continue;
    if (!names.empty()) names += ' ';
    names += row[c];
  }
  std::string code = key < row.size() ? std::string(row[key]) : std::string();
  return names.empty() ? code : code + " - " + names;
}

}  // namespace

ChosenEntries summarize_choice(const vcl::SearchRequest& request, std::vector<int> rows) {
  // In the order the list holds the keys.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  ChosenEntries chosen;
  std::size_t valid = 0;
  for (int row : rows) {
    if (row < 0 || static_cast<std::size_t>(row) >= request.rows.size()) continue;
    // Rows past the limit are still counted: 13 valid rows give ten lines and "e mais 3".
    if (++valid > kListed) continue;
    if (valid > 1) chosen.summary += '\n';
    chosen.summary += row_text(request, request.rows[static_cast<std::size_t>(row)]);
  }
  if (valid > kListed) chosen.summary += "\ne mais " + std::to_string(valid - kListed);
  chosen.count = static_cast<int>(valid);
  return chosen;
}

}  // namespace app
