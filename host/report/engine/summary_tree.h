#pragma once
// The rows of a layout without detail lines, folded as they stream by: one
// level per group, then one node per summary line, each with its totals and
// the first row it met. Memory grows with the lines of the summary, not
// with the rows read. Siblings are ordered by their order value, then by
// when they first appeared, so a query ordered by the keys keeps its order
// where no order expression is given.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/report/engine/aggregates.h"
#include "host/report/engine/expression.h"
#include "host/report/engine/row_spool.h"

namespace host::report {

// A summary line as the outputs read it: the node's first row, then its
// count and sums (as plain decimal texts) as further columns.
struct SummaryNode;
class SummaryLineCells final : public RowCells {
 public:
  SummaryLineCells(const SummaryNode& node, const std::vector<std::string>& aggregates);
  bool is_null(int column) const override;
  std::string_view text(int column) const override;

 private:
  const SummaryNode& node_;
  const std::vector<std::string>& aggregates_;
};

struct SummaryNode {
  std::vector<std::string> key;
  ExprValue order;
  std::vector<std::string> first_row;  // column texts; an SQL null is ""
  std::vector<bool> first_nulls;
  Totals totals;
  std::vector<SummaryNode> children;
};

class SummaryTree {
 public:
  struct Level {
    std::vector<int> key_columns;  // -1: a column the result lacks, read as ""
  };
  // The order value of a new node of `level` from its first row.
  using OrderOf = std::function<ExprValue(std::size_t level, const RowCells& row)>;

  // Rows have `columns` columns; a node keeps its first row's.
  SummaryTree(int columns, std::vector<Level> levels, std::vector<int> summed_columns, OrderOf order_of);

  void add(const RowCells& row);
  // Orders every node's children; call once, after the last add.
  void sort();
  const SummaryNode& root() const { return root_; }

 private:
  struct Index {
    std::map<std::vector<std::string>, std::size_t, std::less<>> children;
    std::vector<Index> inner;
  };
  SummaryNode& child(SummaryNode& parent, Index& index, std::size_t level, const RowCells& row);
  static void sort(SummaryNode& node, Index& index);

  int columns_;
  std::vector<Level> levels_;
  std::vector<int> summed_columns_;
  OrderOf order_of_;
  SummaryNode root_;
  Index index_;
  std::vector<std::string> key_;
  std::vector<std::optional<std::string_view>> summed_;
};

}  // namespace host::report
