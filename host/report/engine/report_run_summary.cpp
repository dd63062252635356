// The run of a layout without detail lines: every row is folded into the
// summary tree as it is read, then the sorted tree is told to the outputs
// as groups and lines, so every output serves a summary as it serves a
// detailed report. The tree stays with the run: a replay (a page of the
// paged outputs) tells the same events again, numbered in one sequence,
// without reading a row.
#include <functional>
#include <optional>

#include "host/report/engine/report_run.h"

namespace host::report::detail {
namespace {

std::optional<Expression> parsed(const std::string& order) {
  if (order.empty()) return std::nullopt;
  return Expression::parse(order);  // checked when the definition was read
}

}  // namespace

ExprValue ReportRun::order_value(const Expression& order, const RowCells& row) const {
  return order.evaluate([&](const std::string& name) -> ExprValue {
    if (const auto param = params_.find(name); param != params_.end()) {
      return ExprValue::from_text(param->second.second, false);
    }
    if (const auto column = columns_.find(name); column != columns_.end() && column->second < column_count_) {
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

std::int64_t ReportRun::run_summary(RunVisitor& visitor, db::Statement& statement, bool has_row,
                                    const RowCells& cells) {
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
  totals_header_ = definition_.totals ? compile(definition_.totals->header) : CompiledTemplate{};

  std::vector<SummaryTree::Level> levels;
  std::vector<std::optional<Expression>> orders;
  for (const auto& group : definition_.groups) {
    levels.push_back(key_columns(group.key));
    orders.push_back(parsed(group.order));
  }
  levels.push_back(key_columns(definition_.summary->key));
  orders.push_back(parsed(definition_.summary->order));
  summary_ = std::make_shared<SummaryTree>(column_count_, std::move(levels), summed_fields_,
                                           [this, orders](std::size_t level, const RowCells& row) {
                                             return orders[level] ? order_value(*orders[level], row) : ExprValue{};
                                           });
  if (definition_.totals) {
    summary_totals_ = std::make_shared<SummaryTree>(
        column_count_, std::vector<SummaryTree::Level>{key_columns(definition_.totals->key)}, summed_fields_,
        [this, order = parsed(definition_.totals->order)](std::size_t, const RowCells& row) {
          return order ? order_value(*order, row) : ExprValue{};
        });
  }

  while (has_row) {
    summary_->add(cells);
    if (summary_totals_) summary_totals_->add(cells);
    ++rows_;
    if ((rows_ & 1023) == 0) report_progress();
    has_row = step(statement, main);
  }
  report_progress();
  summary_->sort();
  if (summary_totals_) summary_totals_->sort();

  position_ = {};
  resume_pending_ = false;
  visitor.begin();
  walk_summary(visitor, 0, nullptr);
  return rows_;
}

bool ReportRun::walk_summary(RunVisitor& visitor, std::uint32_t skip, const PagePosition* to) {
  std::uint32_t number = 0;
  std::vector<std::string> open;  // headers of the groups around the next event
  // As in row_events: position() names the event while the visitor has it.
  const auto event = [&](auto&& deliver) {
    position_.row = 0;
    position_.event = number;
    if (to != nullptr && position_ >= *to) return false;
    if (number >= skip) {
      if (resume_pending_) {
        resume_pending_ = false;
        visitor.resume(open);
      }
      deliver();
    }
    ++number;
    return true;
  };
  const auto line = [&](const SummaryNode& node, bool total, std::size_t footers_after) {
    const auto aggregates = aggregate_texts(node.totals);
    const SummaryLineCells line_cells(node, aggregates);
    const RowView view(line_cells, 0, footers_after);
    return event([&] { total ? visitor.total_line(view) : visitor.row(view); });
  };
  // `after`: the footers of enclosing groups that follow the node's last line.
  const std::function<bool(const SummaryNode&, std::size_t, std::size_t)> walk =
      [&](const SummaryNode& node, std::size_t level, std::size_t after) {
        for (const auto& child : node.children) {
          const std::size_t following = &child == &node.children.back() ? after : 0;
          if (level == levels_.size()) {
            if (!line(child, false, following)) return false;
            continue;
          }
          const Counters counters{child.totals.count(), 0, 0, &child.totals};
          const auto header = levels_[level].header.expand(child.first_row, counters);
          if (!event([&] { visitor.group_header(level, header); })) return false;
          open.push_back(header);
          if (!walk(child, level + 1, following + 1)) return false;
          // A page that begins with the footer still shows the group as open.
          if (!event([&] { visitor.group_footer(level, levels_[level].footer.expand(child.first_row, counters)); }))
            return false;
          open.pop_back();
        }
        return true;
      };
  if (!walk(summary_->root(), 0, 0)) return false;

  const auto& all = summary_->root().totals;
  const Counters report{rows_, 0, 0, &all};
  if (summary_totals_) {
    const auto header = totals_header_.expand(first_row_, report);
    if (!event([&] { visitor.totals_header(header); })) return false;
    open.push_back(header);
    for (const auto& total : summary_totals_->root().children) {
      if (!line(total, true, 0)) return false;
    }
  }
  return event([&] { visitor.end(footer_.expand(first_row_, report)); });
}

}  // namespace host::report::detail
