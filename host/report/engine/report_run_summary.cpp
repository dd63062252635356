// The run of a layout without detail lines: every row is folded into the
// summary tree as it streams by, then the tree is sorted and told to the
// outputs as groups and lines, so every output serves a summary as it
// serves a detailed report.
#include <optional>

#include "host/report/engine/report_run.h"

namespace host::report::detail {
namespace {

class StatementRow : public RowSource {
 public:
  explicit StatementRow(const db::Statement& statement) : statement_(statement) {}
  int columns() const override { return statement_.column_count(); }
  std::string_view text(int column) const override { return statement_.column_text(column); }
  bool is_null(int column) const override { return statement_.column_is_null(column); }

 private:
  const db::Statement& statement_;
};

std::optional<Expression> parsed(const std::string& order) {
  if (order.empty()) return std::nullopt;
  return Expression::parse(order);  // checked when the definition was read
}

}  // namespace

ExprValue ReportRun::order_value(const Expression& order, const RowSource& row) const {
  return order.evaluate([&](const std::string& name) -> ExprValue {
    if (const auto param = params_.find(name); param != params_.end()) {
      return ExprValue::from_text(param->second.second, false);
    }
    if (const auto column = columns_.find(name); column != columns_.end() && column->second < row.columns()) {
      return ExprValue::from_text(row.text(column->second), row.is_null(column->second));
    }
    return {};
  });
}

std::vector<std::string> ReportRun::aggregate_texts(const Totals& totals) const {
  std::vector<std::string> texts{std::to_string(totals.count())};
  for (std::size_t i = 0; i < summed_fields_.size(); ++i) texts.push_back(totals.sum(i).text());
  return texts;
}

void ReportRun::emit_summary(RunVisitor& visitor, const SummaryNode& node, std::size_t level) {
  for (const auto& child : node.children) {
    if (level == group_templates_.size()) {
      const auto aggregates = aggregate_texts(child.totals);
      visitor.row(RowView(child, aggregates));
      continue;
    }
    const Counters counters{child.totals.count(), 0, 0, &child.totals};
    visitor.group_header(level, group_templates_[level].header.expand(child.first_row, counters));
    emit_summary(visitor, child, level + 1);
    visitor.group_footer(level, group_templates_[level].footer.expand(child.first_row, counters));
  }
}

std::int64_t ReportRun::execute_summary(RunVisitor& visitor, db::Statement& statement, bool has_row,
                                        const CompiledTemplate& footer) {
  const auto& main = definition_.main_query();
  const auto key_columns = [&](const std::vector<std::string>& key) {
    SummaryTree::Level level;
    for (const auto& field : key) {
      const auto it = columns_.find(field);
      if (it == columns_.end() && statement.column_count() > 0) {
        throw ReportError("O campo " + field + " do resumo não existe no resultado da consulta '" + main.name +
                          "' do relatório " + definition_.code + ".");
      }
      level.key_columns.push_back(it == columns_.end() ? -1 : it->second);
    }
    return level;
  };
  // Compiled before the trees exist: a {sum(FIELD)} here adds a summed field.
  const auto totals_header = definition_.totals ? compile(definition_.totals->header) : CompiledTemplate{};

  std::vector<SummaryTree::Level> levels;
  std::vector<std::optional<Expression>> orders;
  for (const auto& group : definition_.groups) {
    levels.push_back(key_columns(group.key));
    orders.push_back(parsed(group.order));
  }
  levels.push_back(key_columns(definition_.summary->key));
  orders.push_back(parsed(definition_.summary->order));
  SummaryTree tree(std::move(levels), summed_fields_, [&](std::size_t level, const RowSource& row) {
    return orders[level] ? order_value(*orders[level], row) : ExprValue{};
  });
  std::optional<SummaryTree> totals;
  std::optional<Expression> totals_order;
  if (definition_.totals) {
    totals_order = parsed(definition_.totals->order);
    totals.emplace(std::vector<SummaryTree::Level>{key_columns(definition_.totals->key)}, summed_fields_,
                   [&](std::size_t, const RowSource& row) {
                     return totals_order ? order_value(*totals_order, row) : ExprValue{};
                   });
  }

  const StatementRow row(statement);
  while (has_row) {
    tree.add(row);
    if (totals) totals->add(row);
    ++rows_;
    if ((rows_ & 1023) == 0) report_progress();
    has_row = step(statement, main);
  }
  report_progress();
  tree.sort();
  if (totals) totals->sort();

  visitor.begin();
  emit_summary(visitor, tree.root(), 0);
  const Counters report{rows_, 0, 0, &tree.root().totals};
  if (totals) {
    visitor.totals_header(totals_header.expand(first_row_, report));
    for (const auto& line : totals->root().children) {
      const auto aggregates = aggregate_texts(line.totals);
      visitor.total_line(RowView(line, aggregates));
    }
  }
  visitor.end(footer.expand(first_row_, report));
  return rows_;
}

}  // namespace host::report::detail
