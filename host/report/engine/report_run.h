#pragma once
// One pass over a report: runs the auxiliary queries, then streams the main
// query, finds the group breaks and hands each event to an output. Outputs
// see the current row through RowView (views into the driver's buffer) and
// get ready-made texts for headers and footers.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/db/driver.h"
#include "host/report/engine/aggregates.h"
#include "host/report/engine/expression.h"
#include "host/report/engine/report_engine.h"
#include "host/report/engine/summary_tree.h"

namespace host::report::detail {

struct BoundColumn {
  const ColumnDefinition* column{nullptr};
  int index{-1};      // in the main query's result; -1 when the result lacks it
  int aggregate{-1};  // a summary line's value: 0 the count, 1 + n the n-th sum
};

// The current row: a row of the query as it streams, or a summary line (its
// first row and its aggregates as plain decimal texts).
class RowView {
 public:
  explicit RowView(const db::Statement& statement) : statement_(&statement) {}
  RowView(const SummaryNode& line, const std::vector<std::string>& aggregates)
      : line_(&line), aggregates_(&aggregates) {}
  bool is_null(const BoundColumn& bound) const {
    if (statement_ != nullptr) return bound.index < 0 || statement_->column_is_null(bound.index);
    if (bound.aggregate >= 0) return false;
    return bound.index < 0 || line_->first_nulls[static_cast<std::size_t>(bound.index)];
  }
  std::string_view text(const BoundColumn& bound) const {
    if (statement_ != nullptr) return bound.index < 0 ? std::string_view{} : statement_->column_text(bound.index);
    if (bound.aggregate >= 0) return (*aggregates_)[static_cast<std::size_t>(bound.aggregate)];
    return bound.index < 0 ? std::string_view{} : std::string_view(line_->first_row[static_cast<std::size_t>(bound.index)]);
  }

 private:
  const db::Statement* statement_{nullptr};
  const SummaryNode* line_{nullptr};
  const std::vector<std::string>* aggregates_{nullptr};
};

using RowSnapshot = std::vector<std::string>;

struct Counters {
  std::int64_t count{0};
  int page{0};
  int pages{0};
  const Totals* totals{nullptr};  // for {sum(FIELD)}; none: empty
};

class CompiledTemplate {
 public:
  enum class Kind { Literal, Column, Count, Page, Pages, Sum };
  struct Part {
    Kind kind{Kind::Literal};
    std::string text;
    int index{-1};  // Column: in the result; Sum: the summed field
    std::optional<ColumnFormat> format;
    const ColumnDefinition* column{nullptr};  // Sum: whose number format it takes
  };

  CompiledTemplate() = default;
  explicit CompiledTemplate(std::vector<Part> parts) : parts_(std::move(parts)) {}
  std::string expand(const RowSnapshot& row, const Counters& counters) const;
  bool empty() const { return parts_.empty(); }
  const std::vector<Part>& parts() const { return parts_; }

 private:
  std::vector<Part> parts_;
};

// A template over the current row whose fields show as their columns show
// them (format, map, null text, suffix): a label's lines.
class RowTemplate {
 public:
  struct Part {
    std::string literal;
    std::optional<BoundColumn> cell;
  };
  RowTemplate() = default;
  explicit RowTemplate(std::vector<Part> parts) : parts_(std::move(parts)) {}
  std::string expand(const RowView& row) const;

 private:
  std::vector<Part> parts_;
};

class RunVisitor {
 public:
  virtual ~RunVisitor() = default;
  virtual void begin() {}
  virtual void group_header(std::size_t /*level*/, const std::string& /*text*/) {}
  virtual void row(const RowView& row) = 0;
  virtual void group_footer(std::size_t /*level*/, const std::string& /*text*/) {}
  // A summary's lines over the whole report, after the last group; the flat
  // exports leave them out as they leave out every total.
  virtual void totals_header(const std::string& /*text*/) {}
  virtual void total_line(const RowView& /*row*/) {}
  virtual void end(const std::string& /*footer*/) {}
};

class ReportRun {
 public:
  ReportRun(const ReportDefinition& definition, RunContext& context);

  // One pass; returns the rows of the main query.
  std::int64_t execute(RunVisitor& visitor);

  // Valid from RunVisitor::begin() on.
  const ReportDefinition& definition() const { return definition_; }
  const std::vector<BoundColumn>& body_columns() const { return body_; }
  // The groups' export columns, then the body columns: the flat table.
  const std::vector<BoundColumn>& flat_columns() const { return flat_; }
  std::string title(const Counters& counters) const;
  std::string header_line(std::size_t line, const Counters& counters) const;
  std::size_t header_lines() const { return header_.size(); }
  // The label lines of the definition, compiled from RunVisitor::begin() on.
  const std::vector<RowTemplate>& label_lines() const { return label_lines_; }

 private:
  struct GroupTemplates {
    CompiledTemplate header, footer;
  };
  std::int64_t execute_summary(RunVisitor& visitor, db::Statement& statement, bool has_row,
                               const CompiledTemplate& footer);
  void emit_summary(RunVisitor& visitor, const SummaryNode& node, std::size_t level);
  ExprValue order_value(const Expression& order, const RowSource& row) const;
  std::vector<std::string> aggregate_texts(const Totals& totals) const;
  void gather_sums(const db::Statement& statement);
  int sum_slot(const std::string& field);
  RowTemplate compile_row_template(const std::string& text);
  void run_auxiliary(const QueryDefinition& query);
  std::unique_ptr<db::Statement> open(const QueryDefinition& query);
  bool step(db::Statement& statement, const QueryDefinition& query);
  void bind_columns(const db::Statement& statement);
  CompiledTemplate compile(const std::string& text);
  RowSnapshot snapshot(const db::Statement& statement) const;
  void report_progress();
  [[noreturn]] void query_failed(const QueryDefinition& query, const std::exception& error) const;

  const ReportDefinition& definition_;
  RunContext& context_;
  std::map<std::string, int> columns_;  // upper-case name -> index
  std::map<std::string, std::pair<db::TFieldType, std::string>> params_;  // name -> raw value
  std::map<std::string, std::map<std::string, std::string>> auxiliary_rows_;  // query -> field -> text
  std::vector<BoundColumn> body_;
  std::vector<BoundColumn> flat_;
  CompiledTemplate title_;
  std::vector<CompiledTemplate> header_;
  std::vector<GroupTemplates> group_templates_;
  std::vector<RowTemplate> label_lines_;
  std::vector<int> summed_fields_;  // result columns that {sum(FIELD)} or a sum column reads
  std::vector<std::optional<std::string_view>> summed_values_;  // of the current row
  std::deque<ColumnDefinition> plain_cells_;  // label fields that are no column of the body
  RowSnapshot first_row_;
  std::int64_t rows_{0};
};

}  // namespace host::report::detail
