#pragma once
// One pass over a report: runs the auxiliary queries, then streams the main
// query, finds the group breaks and hands each event to an output. Outputs
// see the current row through RowView (views into the driver's buffer) and
// get ready-made texts for headers and footers.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/db/driver.h"
#include "host/report/engine/report_engine.h"

namespace host::report::detail {

struct BoundColumn {
  const ColumnDefinition* column{nullptr};
  int index{-1};  // in the main query's result; -1 when the result lacks it
};

class RowView {
 public:
  explicit RowView(const db::Statement& statement) : statement_(statement) {}
  bool is_null(const BoundColumn& bound) const {
    return bound.index < 0 || statement_.column_is_null(bound.index);
  }
  std::string_view text(const BoundColumn& bound) const {
    return bound.index < 0 ? std::string_view{} : statement_.column_text(bound.index);
  }

 private:
  const db::Statement& statement_;
};

using RowSnapshot = std::vector<std::string>;

struct Counters {
  std::int64_t count{0};
  int page{0};
  int pages{0};
};

class CompiledTemplate {
 public:
  enum class Kind { Literal, Column, Count, Page, Pages };
  struct Part {
    Kind kind{Kind::Literal};
    std::string text;
    int index{-1};
    std::optional<ColumnFormat> format;
  };

  CompiledTemplate() = default;
  explicit CompiledTemplate(std::vector<Part> parts) : parts_(std::move(parts)) {}
  std::string expand(const RowSnapshot& row, const Counters& counters) const;
  bool empty() const { return parts_.empty(); }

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

 private:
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
  RowSnapshot first_row_;
  std::int64_t rows_{0};
};

}  // namespace host::report::detail
