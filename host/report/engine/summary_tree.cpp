/*
 * Builds a tree of nested groups with totals from rows that may come in any order. add() walks one
 * row from the root down through the levels, where child() finds or makes the node for its key,
 * and adds the summed cells to the totals at each step. A parallel Index tree maps keys to child
 * positions and is needed only while rows are added. sort() then orders the finished tree, and
 * SummaryLineCells shows a node as if it were a row.
 */
#include "host/report/engine/summary_tree.h"

#include <algorithm>
#include <numeric>

namespace host::report {

SummaryLineCells::SummaryLineCells(const SummaryNode& node, const std::vector<std::string>& aggregates)
    : node_(node), aggregates_(aggregates) {}

bool SummaryLineCells::is_null(int column) const {
  const auto at = static_cast<std::size_t>(column);
  // Aggregates follow the row's own columns: with 3 columns and 2 aggregates, 3 and 4 are the
  // aggregates and 5 is null. A negative column wraps to a huge number and is null too.
  return at < node_.first_nulls.size() ? node_.first_nulls[at] : at - node_.first_nulls.size() >= aggregates_.size();
}

std::string_view SummaryLineCells::text(int column) const {
  const auto at = static_cast<std::size_t>(column);
  if (at < node_.first_row.size()) return node_.first_row[at];
  const auto aggregate = at - node_.first_row.size();
  return aggregate < aggregates_.size() ? std::string_view(aggregates_[aggregate]) : std::string_view{};
}

SummaryTree::SummaryTree(int columns, std::vector<Level> levels, std::vector<int> summed_columns, OrderOf order_of)
    : columns_(columns),
      levels_(std::move(levels)),
      summed_columns_(std::move(summed_columns)),
      order_of_(std::move(order_of)),
      root_{{}, {}, {}, {}, Totals(summed_columns_.size()), {}} {}

SummaryNode& SummaryTree::child(SummaryNode& parent, Index& index, std::size_t level, const RowCells& row) {
  key_.clear();
  for (const int column : levels_[level].key_columns) {
    // A null cell gives the same key part as an empty text, so both fall into one group.
    key_.emplace_back(column < 0 || row.is_null(column) ? std::string_view{} : row.text(column));
  }
  if (const auto found = index.children.find(key_); found != index.children.end()) {
    return parent.children[found->second];
  }
  // The order value and the cells kept come from the first row that reaches the node; later rows
  // change only its totals.
  SummaryNode node{key_, order_of_ ? order_of_(level, row) : ExprValue{}, {}, {}, Totals(summed_columns_.size()), {}};
  for (int column = 0; column < columns_; ++column) {
    node.first_nulls.push_back(row.is_null(column));
    node.first_row.emplace_back(node.first_nulls.back() ? std::string_view{} : row.text(column));
  }
  index.children.emplace(key_, parent.children.size());
  // inner grows together with parent.children, so one position serves both; add() relies on this
  // to step down.
  index.inner.emplace_back();
  parent.children.push_back(std::move(node));
  return parent.children.back();
}

void SummaryTree::add(const RowCells& row) {
  summed_.clear();
  for (const int column : summed_columns_) {
    if (column < 0 || row.is_null(column))
      summed_.emplace_back(std::nullopt);
    else
      summed_.emplace_back(row.text(column));
  }
  root_.totals.add(summed_);
  SummaryNode* node = &root_;
  Index* index = &index_;
  for (std::size_t level = 0; level < levels_.size(); ++level) {
    SummaryNode& next = child(*node, *index, level, row);
    const auto at = static_cast<std::size_t>(&next - node->children.data());
    next.totals.add(summed_);
    index = &index->inner[at];
    node = &next;
  }
}

void SummaryTree::sort(SummaryNode& node, Index& index) {
  std::vector<std::size_t> order(node.children.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return compare_values(node.children[a].order, node.children[b].order) < 0;
  });
  std::vector<SummaryNode> sorted;
  sorted.reserve(order.size());
  for (const auto i : order) {
    // The children's own children are sorted before the move, while i still matches index.inner.
    sort(node.children[i], index.inner[i]);
    sorted.push_back(std::move(node.children[i]));
  }
  node.children = std::move(sorted);
}

void SummaryTree::sort() {
  sort(root_, index_);
  // The stored positions no longer fit the sorted children, so every add() must come before this.
  index_ = {};
}

}  // namespace host::report
