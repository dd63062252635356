#pragma once
// One run of a report: runs the auxiliary queries, then streams the main
// query, finds the group breaks and hands each event to an output. Outputs
// see the current row through RowView (views into the driver's buffer or
// the spool's) and get ready-made texts for headers and footers.
//
// The paged outputs keep the main query's rows in a RowSpool as they are
// read and replay the events of any stretch of them later: from a
// PagePosition (where a page begins) to the next, with the same group
// texts and counts as the first time, without querying again.
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/db/driver.h"
#include "host/report/engine/aggregates.h"
#include "host/report/engine/report_engine.h"
#include "host/report/engine/row_spool.h"
#include "host/report/engine/summary_tree.h"

namespace host::report::detail {

struct BoundColumn {
  const ColumnDefinition* column{nullptr};
  // In the main query's result; -1 when the result lacks it. A summary
  // line's aggregates follow the result's columns (SummaryLineCells).
  int index{-1};
};

class RowView {
 public:
  explicit RowView(const RowCells& cells, std::int64_t index = 0, std::size_t footers_after = 0)
      : cells_(cells), index_(index), footers_after_(footers_after) {}
  bool is_null(const BoundColumn& bound) const { return bound.index < 0 || cells_.is_null(bound.index); }
  std::string_view text(const BoundColumn& bound) const {
    return bound.index < 0 ? std::string_view{} : cells_.text(bound.index);
  }
  db::CellValue value(const BoundColumn& bound) const {
    return bound.index < 0 ? db::CellValue{} : cells_.value(bound.index);
  }
  const RowCells& cells() const { return cells_; }
  // The row's number in the main query's result, from 0.
  std::int64_t index() const { return index_; }
  // How many group footers, innermost first, come right after this line
  // (known for a summary's lines; 0 for streamed rows): a page layout keeps
  // them together.
  std::size_t footers_after() const { return footers_after_; }

 private:
  const RowCells& cells_;
  std::int64_t index_;
  std::size_t footers_after_;
};

// Where a page begins in a run's stream of events: the events of `row`
// (its group footers, its group headers, the row itself; for row == rows
// the closing footers and the report's footer) from the `event`th on. The
// groups that were open before that row's events are named by their first
// rows, outermost first, so a replay finds their texts and counts again.
struct PagePosition {
  std::int64_t row{0};
  std::uint32_t event{0};
  std::vector<std::int64_t> groups;
  auto operator<=>(const PagePosition& other) const {
    if (row != other.row) return row <=> other.row;
    return event <=> other.event;
  }
  bool operator==(const PagePosition& other) const { return row == other.row && event == other.event; }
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
  // A replay that starts inside groups: their header texts, outermost
  // first, before the first event of the replay.
  virtual void resume(const std::vector<std::string>& /*open_headers*/) {}
  virtual void group_header(std::size_t /*level*/, const std::string& /*text*/) {}
  virtual void row(const RowView& row) = 0;
  virtual void group_footer(std::size_t /*level*/, const std::string& /*text*/) {}
  // A summary's lines over the whole report, after the last group; the flat
  // exports leave them out as they leave out every total.
  virtual void totals_header(const std::string& /*text*/) {}
  virtual void total_line(const RowView& /*row*/) {}
  virtual void end(const std::string& /*footer*/) {}
  // Whether the output shows groups at all. One that does not (the flat
  // exports) gets no group events, and a pass for it spends nothing on
  // finding the group breaks.
  virtual bool takes_groups() const { return true; }
};

class ReportRun {
 public:
  ReportRun(const ReportDefinition& definition, RunContext& context);

  // One pass; returns the rows of the main query.
  std::int64_t execute(RunVisitor& visitor);
  // The same pass, keeping the main query's rows in a spool for replay().
  // `spool_parent` is where the spool's private folder goes (the system's
  // temporary folder when empty).
  std::int64_t execute_spooled(RunVisitor& visitor, const std::filesystem::path& spool_parent = {});
  // The events from `from` up to, not including, `to` (to the end when
  // null) over the spooled rows: begin(), resume(), then the events.
  void replay(const PagePosition& from, const PagePosition* to, RunVisitor& visitor);
  // While a pass or a replay runs: the event being handed out.
  const PagePosition& position() const { return position_; }
  const RowSpool* spool() const { return spool_.get(); }
  std::int64_t rows() const { return rows_; }
  // A run of its own over this run's rows and definition, to replay pages
  // on another thread: a replay changes the run's group state, which each
  // thread needs for itself, while the spool, the summary and the compiled
  // templates are only read. This run must outlive it and not run again.
  ReportRun replica() const { return ReportRun(*this); }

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
  // Whether label line `line` shows on `row` (its `when`).
  bool label_line_shown(std::size_t line, const RowView& row) const;
  // The label's barcode text and caption (empty without a barcode).
  const RowTemplate& barcode_text() const { return barcode_text_; }
  const RowTemplate& barcode_caption() const { return barcode_caption_; }

 private:
  ReportRun(const ReportRun&) = default;
  void run_auxiliary(const QueryDefinition& query);
  // Each query's statement for the database at hand (see optional_columns.h).
  void choose_statements();
  std::unique_ptr<db::Statement> open(const QueryDefinition& query);
  bool step(db::Statement& statement, const QueryDefinition& query);
  // What the busy handler of a step keeps: when it next tells the front
  // end, and whether the front end cancelled.
  struct StepBusy {
    std::optional<std::chrono::steady_clock::time_point> next;
    bool cancelled{false};
  };
  db::Connection::BusyHandler busy_handler(StepBusy& busy);
  // The main query's steps, from its first to the end of the pass, under
  // one busy handler: setting it on every step cost a few percent.
  class PassBusy {
   public:
    explicit PassBusy(ReportRun& run);
    ~PassBusy();
    PassBusy(const PassBusy&) = delete;
    PassBusy& operator=(const PassBusy&) = delete;

   private:
    ReportRun& run_;
    StepBusy busy_;
    std::optional<db::BusyScope> scope_;
  };
  void bind_columns(const db::Statement& statement);
  CompiledTemplate compile(const std::string& text);
  void report_progress();
  [[noreturn]] void query_failed(const QueryDefinition& query, const std::exception& error) const;
  std::int64_t run(RunVisitor& visitor, const std::filesystem::path* spool_parent);
  void prepare_levels(const db::Statement& statement);
  // The events of one row (`row` null: the closing events); false once
  // `to` is reached.
  bool row_events(const RowCells* row, RunVisitor& visitor, std::uint32_t skip, const PagePosition* to);
  std::vector<std::string> open_headers() const;
  RowSnapshot snapshot(const RowCells& cells) const;
  // snapshot() into `row`, reusing its texts' buffers.
  void snapshot_into(const RowCells& cells, RowSnapshot& row) const;

  int sum_slot(const std::string& field);
  void gather_sums(const RowCells& cells);
  // Whether a footer this run delivers reads the rows' sums: a visitor that
  // takes no groups sees only the report's footer.
  bool sums_read() const { return !summed_fields_.empty() && (groups_shown_ || footer_sums_); }
  void total_open_groups(const PagePosition& from);
  RowTemplate compile_row_template(const std::string& text);
  // Summaries (report_run_summary.cpp): the rows folded into trees as they
  // are read, then told as events that a replay can tell again.
  std::int64_t run_summary(RunVisitor& visitor, db::Statement& statement, bool has_row, const RowCells& cells);
  bool walk_summary(RunVisitor& visitor, std::uint32_t skip, const PagePosition* to);
  ExprValue order_value(const Expression& order, const RowCells& row) const;
  std::vector<std::string> aggregate_texts(const Totals& totals) const;

  struct Level {
    std::vector<int> key;
    std::vector<std::string> values;
    CompiledTemplate header, footer;
    // The result columns the header and footer show: all first_row holds
    // of a group found in a pass (a replay keeps the whole row).
    std::vector<int> shown;
    RowSnapshot first_row;
    std::int64_t first{0};
    Totals totals;
    // A replay's sums of the group's rows before its page, kept for the
    // next replay: pages are mostly painted in order, and a group that
    // runs over many pages is then summed once, not once a page.
    std::int64_t summed_first{-1}, summed_to{0};
    Totals summed;
  };
  // The columns `level` shows of its first row, into its first_row.
  void keep_group_row(const RowCells& cells, Level& level) const;

  const ReportDefinition& definition_;
  RunContext& context_;
  std::map<std::string, int> columns_;                                        // upper-case name -> index
  std::map<std::string, std::pair<db::TFieldType, std::string>> params_;      // name -> raw value
  std::map<std::string, std::map<std::string, std::string>> auxiliary_rows_;  // query -> field -> text
  std::map<std::string, std::string> statements_;  // query -> the text it runs, where it reads optional columns
  std::vector<BoundColumn> body_;
  std::vector<BoundColumn> flat_;
  CompiledTemplate title_;
  std::vector<CompiledTemplate> header_;
  CompiledTemplate footer_;
  std::vector<Level> levels_;
  std::size_t open_{0};  // levels whose header came and whose footer did not
  int column_count_{0};
  RowSnapshot first_row_;
  std::int64_t rows_{0};
  PagePosition position_;
  std::vector<std::int64_t> groups_before_row_;
  bool resume_pending_{false};
  bool groups_shown_{true};
  bool footer_sums_{false};          // the report's footer reads a {sum(FIELD)}
  StepBusy* pass_busy_{nullptr};     // while a PassBusy lives  // the visitor of the pass takes_groups()
  std::shared_ptr<RowSpool> spool_;  // shared with replicas
  std::vector<RowTemplate> label_lines_;
  std::vector<std::optional<Expression>> label_when_;
  RowTemplate barcode_text_, barcode_caption_;
  std::deque<ColumnDefinition> plain_cells_;  // label fields that are no column of the body
  std::vector<int> summed_fields_;            // result columns that {sum(FIELD)} or a sum column reads
  std::vector<std::optional<std::string_view>> summed_values_;  // of the current row
  Totals report_totals_;
  std::shared_ptr<SummaryTree> summary_;  // shared with replicas, as the spool
  std::shared_ptr<SummaryTree> summary_totals_;
  CompiledTemplate totals_header_;
};

}  // namespace host::report::detail
