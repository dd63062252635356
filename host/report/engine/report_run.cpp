/*
 * Runs a report definition's queries and turns the main result into visitor events: group footers,
 * group headers, rows and the end. Auxiliary queries go first, because templates are compiled with
 * parameter values and auxiliary fields already written in as text; then the main query opens, its
 * columns are bound and row_events walks its rows one at a time. A spooled run also stores its
 * rows, so that replay can deliver a stretch between two positions again. Both walks share
 * levels_, open_ and position_, so one must end before the other starts.
 */
#include "host/report/engine/report_run.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <optional>
#include <set>

#include "base/ascii_text.h"
#include "host/db/date_time.h"
#include "host/report/engine/field_text.h"
#include "host/report/engine/optional_columns.h"
#include "host/report/engine/report_template.h"
#include "host/report/engine/value_format.h"

namespace host::report::detail {
namespace {

db::TFieldType field_type(ParamType type) {
  switch (type) {
    case ParamType::DateTime:
      return db::TFieldType::ftDateTime;
    case ParamType::Float:
      return db::TFieldType::ftFloat;
    case ParamType::String:
      return db::TFieldType::ftString;
  }
  return db::TFieldType::ftUnknown;
}

// Parameters keep a raw text: a date-time as yyyy-mm-dd[ hh:mm:ss], a float
// in its shortest form; templates show them in the Brazilian forms.
std::string raw_param_text(const db::TParam& param) {
  if (!param.IsSet()) return {};
  switch (param.ValueType()) {
    case db::TFieldType::ftDateTime: {
      // A date-time of exactly 0 is treated as no value and gives empty text. Otherwise a whole
      // number of days drops its time: 45000.0 gives a date alone, 45000.5 a date with its time of
      // day.
      const double value = param.AsDateTime();
      if (value == 0.0) return {};
      return value == std::floor(value) ? format_iso_date(value) : format_iso_datetime(value);
    }
    case db::TFieldType::ftFloat: {
      char buffer[64];
      const auto end = std::to_chars(buffer, buffer + sizeof buffer, param.AsFloat()).ptr;
      return std::string(buffer, end);
    }
    default:
      return param.AsString();
  }
}

std::string show(std::optional<ColumnFormat> format, std::string_view raw) {
  if (!format || *format == ColumnFormat::Text || *format == ColumnFormat::Map) return std::string(raw);
  if (*format == ColumnFormat::Number) {
    const auto number = parse_number(raw);
    return number ? format_shortest(*number) : std::string(raw);
  }
  return format_value(*format, raw);
}

// The column a sum of `field` borrows its number format from.
const ColumnDefinition* number_column(const ReportDefinition& definition, const std::string& field) {
  for (const auto& column : definition.columns) {
    if (column.field == field && column.format == ColumnFormat::Number) return &column;
  }
  for (const auto& group : definition.groups) {
    for (const auto& column : group.columns) {
      if (column.field == field && column.format == ColumnFormat::Number) return &column;
    }
  }
  return nullptr;
}

}  // namespace

std::string CompiledTemplate::expand(const RowSnapshot& row, const Counters& counters) const {
  std::string out;
  for (const auto& part : parts_) {
    switch (part.kind) {
      case Kind::Literal:
        out += part.text;
        break;
      case Kind::Column:
        // An index of -1, which compile gives to a name the result lacks, or one past the row adds
        // no text instead of failing.
        if (part.index >= 0 && static_cast<std::size_t>(part.index) < row.size()) {
          out += show(part.format, row[static_cast<std::size_t>(part.index)]);
        }
        break;
      case Kind::Count:
        // Counts read like the volumes beside them: "60.000".
        if (part.format)
          out += show(part.format, std::to_string(counters.count));
        else
          out += format_number(static_cast<double>(counters.count), 0, true);
        break;
      case Kind::Sum: {
        // Without totals (a header, written before its rows) the sum is 0.
        const auto* totals = counters.totals;
        const auto sum =
            totals != nullptr ? totals->sum(static_cast<std::size_t>(part.index)).text() : std::string("0");
        // Over rows where the field is null, a column that says how an
        // unknown value reads says it of the sum too: the energy of a day
        // with a diet of unknown density is not the energy of the others.
        const bool unknown = totals != nullptr && part.column != nullptr && !part.column->null_text.empty() &&
                             totals->sum(static_cast<std::size_t>(part.index)).unknown();
        // The template's own format wins, then the column's way of showing values, then a plain
        // number. The unknown flag reaches the text only through the column, so a sum piece with
        // its own format shows the sum regardless.
        if (part.format)
          out += show(part.format, sum);
        else if (part.column != nullptr)
          append_value(out, *part.column, sum, unknown, ValueTarget::Display);
        else
          out += show(ColumnFormat::Number, sum);
        break;
      }
      case Kind::Page:
        out += std::to_string(counters.page);
        break;
      case Kind::Pages:
        out += std::to_string(counters.pages);
        break;
    }
  }
  return out;
}

std::string RowTemplate::expand(const RowView& row) const {
  std::string out;
  for (const auto& part : parts_) {
    out += part.literal;
    if (part.cell)
      append_value(out, *part.cell->column, row.text(*part.cell), row.is_null(*part.cell), ValueTarget::Display);
  }
  return out;
}

ReportRun::ReportRun(const ReportDefinition& definition, RunContext& context)
    : definition_(definition), context_(context) {}

// Always throws, so a catch block that ends in this call never goes on to the code after it; step
// relies on that to end without a return.
void ReportRun::query_failed(const QueryDefinition& query, const std::exception& error) const {
  throw ReportError("Erro na consulta '" + query.name + "' do relatório " + definition_.code + ": " + error.what());
}

std::unique_ptr<db::Statement> ReportRun::open(const QueryDefinition& query) {
  db::TParams params;
  for (const auto& declared : query.params) {
    params.CreateParam(declared.name, field_type(declared.type), db::TParamType::ptInput);
  }
  if (context_.before_query) context_.before_query(query, params);
  // Kept by upper-case name for compile. A name declared by several queries holds the value of the
  // one opened last, and the main query opens after the auxiliary ones.
  for (const auto& param : params)
    params_[base::to_upper_ascii(param.Name())] = {param.ValueType(), raw_param_text(param)};

  std::unique_ptr<db::Statement> statement;
  try {
    const auto chosen = statements_.find(query.name);
    statement = context_.connection->prepare(chosen != statements_.end() ? chosen->second
                                                                         : query.sql_for(*context_.connection));
  } catch (const db::DatabaseError& error) {
    query_failed(query, error);
  }
  // An undeclared marker would silently run as null and select nothing.
  for (const auto& name : statement->parameter_names()) {
    if (params.FindParam(name) == nullptr) {
      throw ReportError("A consulta '" + query.name + "' do relatório " + definition_.code +
                        " usa o parâmetro :" + name + ", que não está declarado em \"params\".");
    }
  }
  try {
    db::bind_params(*statement, params);
  } catch (const std::exception& error) {
    query_failed(query, error);
  }
  return statement;
}

void ReportRun::choose_statements() {
  statements_.clear();
  for (const auto& query : definition_.queries) {
    if (query.optional_columns.empty()) continue;
    try {
      statements_.emplace(query.name, statement_for(query, *context_.connection));
    } catch (const db::DatabaseError& error) {
      query_failed(query, error);
    }
  }
}

// The handler refers to busy, which must outlive the scope it is installed in. The first call only
// arms the clock: if it comes at 0 ms, a call at 40 ms passes in silence and one at 120 ms reports
// rows_ and moves the next report to 220 ms. A refusal is kept in cancelled, so that step can tell
// it from a real database failure.
db::Connection::BusyHandler ReportRun::busy_handler(StepBusy& busy) {
  static constexpr std::chrono::milliseconds every{100};
  // Two pointers: small enough for std::function to hold without allocating.
  return [this, &busy] {
    const auto now = std::chrono::steady_clock::now();
    // The step's clock starts at the engine's first call, a few thousand
    // operations in, so the many quick steps of a result never read it.
    if (!busy.next) {
      busy.next = now + every;
      return true;
    }
    if (now < *busy.next) return true;
    busy.next = now + every;
    busy.cancelled = !context_.progress(rows_);
    return !busy.cancelled;
  };
}

ReportRun::PassBusy::PassBusy(ReportRun& run) : run_(run) {
  if (!run.context_.progress || run.context_.connection == nullptr) return;
  scope_.emplace(*run.context_.connection, run.busy_handler(busy_));
  run.pass_busy_ = &busy_;
}

ReportRun::PassBusy::~PassBusy() { run_.pass_busy_ = nullptr; }

bool ReportRun::step(db::Statement& statement, const QueryDefinition& query) {
  // While one step works inside the engine (a sort before the first row)
  // the front end still hears from the run now and then, the count
  // unchanged, so its window shows and its Cancelar answers. A pass sets
  // the handler once for all its steps (PassBusy); a lone step, for itself.
  StepBusy own;
  // Declared after own so that it is destroyed first: the handler it installs refers to own.
  std::optional<db::BusyScope> scope;
  if (pass_busy_ == nullptr && context_.progress && context_.connection != nullptr) {
    scope.emplace(*context_.connection, busy_handler(own));
  }
  StepBusy& busy = pass_busy_ != nullptr ? *pass_busy_ : own;
  // Disarms the clock, so that time spent between steps, in the visitor for example, does not
  // count towards the 100 ms.
  busy.next.reset();
  try {
    return statement.step();
  } catch (const db::DatabaseError& error) {
    // The engine's failure is the user's cancel it was asked for.
    if (busy.cancelled) throw RunCancelled();
    query_failed(query, error);
  }
}

void ReportRun::run_auxiliary(const QueryDefinition& query) {
  auto statement = open(query);
  // The entry is made even when the query yields no row. A template piece naming this query then
  // shows empty text in compile and is not handed to context_.lookup. Only the first row is read.
  auto& fields = auxiliary_rows_[base::to_upper_ascii(query.name)];
  fields.clear();
  if (!step(*statement, query)) return;
  for (int i = 0; i < statement->column_count(); ++i) {
    fields.emplace(base::to_upper_ascii(statement->column_name(i)), without_bidi_controls(statement->column_text(i)));
  }
}

// Gives each column definition its index in a row; flat_ holds the group columns followed by the
// body ones. The map's names are in upper case but column.field is looked up as it stands, so
// definitions are expected to carry upper-case fields. sum_slot reads columns_, hence that map is
// filled first.
void ReportRun::bind_columns(const db::Statement& statement) {
  columns_.clear();
  for (int i = 0; i < statement.column_count(); ++i)
    columns_.emplace(base::to_upper_ascii(statement.column_name(i)), i);
  const bool known = statement.column_count() > 0;
  const int result_columns = std::max(0, statement.column_count());
  auto bind = [&](const ColumnDefinition& column) {
    // A summary line's count and sums come after the result's columns.
    if (column.aggregate == Aggregate::Count) return BoundColumn{&column, result_columns};
    // With 5 result columns the count sits at index 5, the sum in slot 0 at 6 and the sum in slot
    // 1 at 7.
    if (column.aggregate == Aggregate::Sum) return BoundColumn{&column, result_columns + 1 + sum_slot(column.field)};
    const auto it = columns_.find(column.field);
    // A statement that reports no columns can not prove a field missing, so its fields bind to -1
    // instead of stopping the run.
    if (it == columns_.end() && known) {
      throw ReportError("O campo " + column.field + " da coluna \"" + column.title +
                        "\" não existe no resultado da consulta '" + definition_.main_query().name + "' do relatório " +
                        definition_.code + ".");
    }
    return BoundColumn{&column, it == columns_.end() ? -1 : it->second};
  };
  body_.clear();
  flat_.clear();
  for (const auto& group : definition_.groups) {
    for (const auto& column : group.columns) flat_.push_back(bind(column));
  }
  for (const auto& column : definition_.columns) body_.push_back(bind(column));
  flat_.insert(flat_.end(), body_.begin(), body_.end());
}

// Parameters, auxiliary fields and looked-up values become literal text now; only columns, counts,
// sums and page numbers wait for expand. It must therefore run after the queries are opened and
// bind_columns is done. Names without a source are tried in the order of the branches, so a
// parameter hides a result column of the same name.
CompiledTemplate ReportRun::compile(const std::string& text) {
  std::vector<CompiledTemplate::Part> parts;
  for (auto& piece : parse_template(text)) {
    CompiledTemplate::Part part;
    part.format = piece.format;
    if (piece.literal) {
      part.text = std::move(piece.text);
    } else if (piece.source.empty()) {
      const auto name = base::to_upper_ascii(piece.text);
      if (name == "COUNT") {
        part.kind = CompiledTemplate::Kind::Count;
      } else if (name.size() > 5 && name.rfind("SUM(", 0) == 0 && name.back() == ')') {
        // The sum of a field the result lacks is an unknown reference: empty.
        if (const auto field = name.substr(4, name.size() - 5); columns_.contains(field)) {
          // SUM(PESO) has 9 characters, so 4 are taken from position 4 and PESO remains. SUM() has
          // only 5, misses this branch and is looked up as a plain name.
          part.kind = CompiledTemplate::Kind::Sum;
          part.index = sum_slot(field);
          part.column = number_column(definition_, field);
        }
      } else if (name == "PAGE") {
        part.kind = CompiledTemplate::Kind::Page;
      } else if (name == "PAGES") {
        part.kind = CompiledTemplate::Kind::Pages;
      } else if (const auto param = params_.find(name); param != params_.end()) {
        auto format = piece.format;
        if (!format && param->second.first == db::TFieldType::ftDateTime) format = ColumnFormat::Date;
        if (!format && param->second.first == db::TFieldType::ftFloat) format = ColumnFormat::Number;
        part.text = show(format, param->second.second);
      } else {
        part.kind = CompiledTemplate::Kind::Column;
        const auto column = columns_.find(name);
        part.index = column == columns_.end() ? -1 : column->second;
      }
    } else if (const auto query = auxiliary_rows_.find(base::to_upper_ascii(piece.source));
               query != auxiliary_rows_.end()) {
      const auto field = query->second.find(base::to_upper_ascii(piece.text));
      if (field != query->second.end()) part.text = show(piece.format, field->second);
    } else if (context_.lookup) {
      if (const auto value = context_.lookup(piece.source, piece.text)) part.text = show(piece.format, *value);
    }
    parts.push_back(std::move(part));
  }
  return CompiledTemplate(std::move(parts));
}

// Slots number the distinct summed columns in the order they are first asked for. A field asked
// for twice shares one slot, and fields the result lacks share the slot of index -1, which
// gather_sums feeds with nulls. Totals are sized by this list, so slots must be claimed before run
// creates them.
int ReportRun::sum_slot(const std::string& field) {
  const auto it = columns_.find(field);
  const int index = it == columns_.end() ? -1 : it->second;
  const auto found = std::find(summed_fields_.begin(), summed_fields_.end(), index);
  if (found != summed_fields_.end()) return static_cast<int>(found - summed_fields_.begin());
  summed_fields_.push_back(index);
  return static_cast<int>(summed_fields_.size() - 1);
}

void ReportRun::gather_sums(const RowCells& cells) {
  summed_values_.clear();
  for (const int index : summed_fields_) {
    if (index < 0 || cells.is_null(index))
      summed_values_.emplace_back(std::nullopt);
    else
      summed_values_.emplace_back(cells.text(index));
  }
}

// A replay that starts inside groups sums their rows before it again, so
// their footers say what they said the first time.
void ReportRun::total_open_groups(const PagePosition& from) {
  for (std::size_t level = 0; level < open_; ++level) {
    auto& current = levels_[level];
    if (summed_fields_.empty()) {
      current.totals = Totals(0);
      continue;
    }
    // The sum in summed covers the group's first row up to, but not including, summed_to, and is
    // kept between replays. For a group that begins at row 100, a replay from 150 adds rows 100 to
    // 149 and a later one from 180 only 150 to 179; another group or a step backwards starts
    // afresh.
    if (current.summed_first != current.first || current.summed_to > from.row) {
      current.summed_first = current.first;
      current.summed_to = current.first;
      current.summed = Totals(summed_fields_.size());
    }
    for (auto cursor = spool_->cursor(current.summed_to); cursor.valid() && cursor.row() < from.row; cursor.next()) {
      gather_sums(cursor);
      current.summed.add(summed_values_);
    }
    current.summed_to = std::max(current.summed_to, from.row);
    // A copy, because row_events goes on adding rows to totals while summed must stop at from.row.
    current.totals = current.summed;
  }
}

RowTemplate ReportRun::compile_row_template(const std::string& text) {
  std::vector<RowTemplate::Part> parts;
  const auto compiled = compile(text);
  for (const auto& piece : compiled.parts()) {
    RowTemplate::Part part;
    if (piece.kind != CompiledTemplate::Kind::Column) {
      // Counts, sums and page numbers carry no text of their own, so in a row template they come
      // out empty.
      part.literal = piece.text;
    } else {
      const ColumnDefinition* shown = nullptr;
      for (const auto& bound : body_) {
        if (!piece.format && bound.index == piece.index && bound.column->aggregate == Aggregate::None)
          shown = bound.column;
      }
      if (shown == nullptr) {
        ColumnDefinition plain;
        plain.format = piece.format.value_or(ColumnFormat::Text);
        plain.decimals = 2;
        // Cells keep this address, so plain_cells_ must not move its elements as it grows; run
        // empties it before compiling templates anew.
        shown = &plain_cells_.emplace_back(std::move(plain));
      }
      part.cell = BoundColumn{shown, piece.index};
    }
    parts.push_back(std::move(part));
  }
  return RowTemplate(std::move(parts));
}

bool ReportRun::label_line_shown(std::size_t line, const RowView& row) const {
  const auto& when = label_when_.at(line);
  return !when || order_value(*when, row.cells()).truthy();
}

RowSnapshot ReportRun::snapshot(const RowCells& cells) const {
  RowSnapshot row;
  snapshot_into(cells, row);
  return row;
}

// Only the columns in level.shown are refreshed. Other entries may be empty or hold an earlier
// row's text, so only the group's own header and footer can rely on first_row after this.
void ReportRun::keep_group_row(const RowCells& cells, Level& level) const {
  level.first_row.resize(static_cast<std::size_t>(column_count_));
  for (const int column : level.shown) level.first_row[static_cast<std::size_t>(column)].assign(cells.text(column));
}

void ReportRun::snapshot_into(const RowCells& cells, RowSnapshot& row) const {
  row.resize(static_cast<std::size_t>(column_count_));
  for (int i = 0; i < column_count_; ++i) row[static_cast<std::size_t>(i)].assign(cells.text(i));
}

void ReportRun::report_progress() {
  if (context_.progress && !context_.progress(rows_)) throw RunCancelled();
}

std::string ReportRun::title(const Counters& counters) const { return title_.expand(first_row_, counters); }

std::string ReportRun::header_line(std::size_t line, const Counters& counters) const {
  return header_.at(line).expand(first_row_, counters);
}

std::int64_t ReportRun::execute(RunVisitor& visitor) { return run(visitor, nullptr); }

std::int64_t ReportRun::execute_spooled(RunVisitor& visitor, const std::filesystem::path& spool_parent) {
  return run(visitor, &spool_parent);
}

// Needs columns_ and column_count_ of the current result. The list in shown holds the distinct
// columns that the header and footer name, which tells keep_group_row what to copy. Compiling here
// may also claim sum slots.
void ReportRun::prepare_levels(const db::Statement& statement) {
  const auto& main = definition_.main_query();
  levels_.clear();
  for (const auto& group : definition_.groups) {
    Level level;
    for (const auto& field : group.key) {
      const auto it = columns_.find(field);
      if (it == columns_.end() && statement.column_count() > 0) {
        throw ReportError("O campo " + field + " do agrupamento não existe no resultado da consulta '" + main.name +
                          "' do relatório " + definition_.code + ".");
      }
      level.key.push_back(it == columns_.end() ? -1 : it->second);
    }
    level.header = compile(group.header);
    level.footer = compile(group.footer);
    for (const auto* compiled : {&level.header, &level.footer}) {
      for (const auto& part : compiled->parts()) {
        if (part.kind == CompiledTemplate::Kind::Column && part.index >= 0 && part.index < column_count_)
          level.shown.push_back(part.index);
      }
    }
    std::sort(level.shown.begin(), level.shown.end());
    level.shown.erase(std::unique(level.shown.begin(), level.shown.end()), level.shown.end());
    levels_.push_back(std::move(level));
  }
}

// One pass over the report, with rows kept for replay only when spool_parent is given. The order
// matters: compile reads what the queries stored, Totals are sized by the slots that compile
// claims, and first_row_ is set before the visitor begins, so title and header_line already work
// there.
std::int64_t ReportRun::run(RunVisitor& visitor, const std::filesystem::path* spool_parent) {
  if (context_.connection == nullptr) {
    throw ReportError("O relatório " + definition_.code + " não tem conexão com o banco de dados.");
  }
  // Asked before the run's transaction begins: PostgreSQL ends a
  // transaction in which a statement failed, as a probe for a column the
  // database lacks does.
  choose_statements();
  const db::ReadOnlyRun read_only_run(*context_.connection);
  rows_ = 0;
  params_.clear();
  auxiliary_rows_.clear();
  spool_.reset();
  summed_fields_.clear();
  plain_cells_.clear();
  summary_.reset();
  summary_totals_.reset();
  const auto& main = definition_.main_query();
  for (const auto& query : definition_.queries) {
    if (!query.main) run_auxiliary(query);
  }
  auto statement = open(main);
  const PassBusy pass_busy(*this);
  bool has_row = step(*statement, main);
  bind_columns(*statement);
  column_count_ = std::max(0, statement->column_count());

  title_ = compile(definition_.title);
  header_.clear();
  for (const auto& line : definition_.header) header_.push_back(compile(line));
  footer_ = compile(definition_.footer);
  footer_sums_ = std::any_of(footer_.parts().begin(), footer_.parts().end(),
                             [](const auto& part) { return part.kind == CompiledTemplate::Kind::Sum; });
  prepare_levels(*statement);
  label_lines_.clear();
  label_when_.clear();
  if (definition_.labels) {
    for (const auto& line : definition_.labels->lines) {
      label_lines_.push_back(compile_row_template(line.text));
      // Checked when the definition was read.
      label_when_.push_back(line.when.empty() ? std::nullopt : std::optional(Expression::parse(line.when)));
    }
    if (const auto& barcode = definition_.labels->barcode) {
      barcode_text_ = compile_row_template(barcode->text);
      barcode_caption_ = compile_row_template(barcode->caption.empty() ? barcode->text : barcode->caption);
    }
  }

  // A view of the statement's current row: each step changes what it reads, so the first row is
  // copied. Without a row, blanks of the same width let the title and headers still expand.
  const StatementCells cells(*statement);
  if (has_row)
    first_row_ = snapshot(cells);
  else
    first_row_.assign(static_cast<std::size_t>(column_count_), std::string{});
  if (definition_.summary) return run_summary(visitor, *statement, has_row, cells);
  if (spool_parent != nullptr) spool_ = std::make_shared<RowSpool>(column_count_, *spool_parent);
  report_totals_ = Totals(summed_fields_.size());
  for (auto& level : levels_) level.totals = Totals(summed_fields_.size());

  open_ = 0;
  position_ = {};
  resume_pending_ = false;
  // A spool is replayed with its groups, whoever reads it first.
  groups_shown_ = spool_ != nullptr || visitor.takes_groups();
  visitor.begin();
  while (has_row) {
    if (spool_) spool_->append(cells);
    row_events(&cells, visitor, 0, nullptr);
    // The row's values as row_events read them; a replay leaves the
    // report's totals alone.
    if (sums_read()) report_totals_.add(summed_values_);
    ++rows_;
    // True at 1024, 2048 and so on; the call after the loop brings the final count, so 2500 rows
    // report 1024, 2048 and 2500.
    if ((rows_ & 1023) == 0) report_progress();
    has_row = step(*statement, main);
  }
  if (spool_) spool_->flush();
  report_progress();
  position_.row = rows_;
  row_events(nullptr, visitor, 0, nullptr);
  return rows_;
}

std::vector<std::string> ReportRun::open_headers() const {
  std::vector<std::string> texts;
  // Outermost first. A group still counts as open while its footer is delivered, but not yet while
  // its header is, so a stretch that begins on a header does not get that header twice.
  for (std::size_t level = 0; level < open_; ++level) {
    texts.push_back(levels_[level].header.expand(levels_[level].first_row, {0, 0, 0}));
  }
  return texts;
}

// Delivers the events of one row: footers of groups that ended, headers of groups that begin, then
// the row. A null row closes the open groups and ends the report. The first skip events are
// counted and still change the group state but are not delivered; false means that position to was
// reached. If only the inner of two keys changes, event 0 is the inner footer, 1 the inner header
// and 2 the row, so a page begun at the row replays with skip 2.
bool ReportRun::row_events(const RowCells* row, RunVisitor& visitor, std::uint32_t skip, const PagePosition* to) {
  position_.event = 0;
  // The groups as they stood before this row, even once its headers are out: replay restores them
  // and counts the row's events from 0 again.
  position_.groups = groups_before_row_;
  // One event: position() names it while the visitor has it, so a page
  // that begins there begins with it.
  auto event = [&](auto&& deliver) {
    if (to != nullptr && position_ >= *to) return false;
    if (position_.event >= skip) {
      // In a replay, the first event delivered is preceded by the headers of the groups then open;
      // the skipped events have already brought open_ up to date.
      if (resume_pending_) {
        resume_pending_ = false;
        visitor.resume(open_headers());
      }
      deliver();
    }
    ++position_.event;
    return true;
  };
  // Footers of the groups that end here, innermost first.
  std::size_t changed = row == nullptr ? 0 : levels_.size();
  if (row != nullptr && groups_shown_) {
    if (open_ == 0) {
      changed = 0;
    } else {
      // Outer keys are compared first and the search stops at the first difference. From (A, 1) to
      // (B, 1) changed is 0, so the inner group closes and reopens although its own key is the
      // same. A result of levels_.size() means no group ended.
      for (std::size_t level = 0; level < levels_.size() && changed == levels_.size(); ++level) {
        const auto& current = levels_[level];
        for (std::size_t k = 0; k < current.key.size(); ++k) {
          const auto index = current.key[k];
          if ((index < 0 ? std::string_view{} : row->text(index)) != current.values[k]) {
            changed = level;
            break;
          }
        }
      }
    }
  }
  while (open_ > changed) {
    const auto level = open_ - 1;
    const auto& current = levels_[level];
    // position_.row is the row after the group: a group that began at row 10 and ends before row
    // 14 counts 14 - 10 = 4 rows.
    if (!event([&] {
          visitor.group_footer(
              level, current.footer.expand(current.first_row, {position_.row - current.first, 0, 0, &current.totals}));
        }))
      return false;
    open_ = level;
  }
  if (row == nullptr) return event([&] { visitor.end(footer_.expand(first_row_, {rows_, 0, 0, &report_totals_})); });
  if (changed < levels_.size()) {
    // Groups change every few rows: each keeps only the texts its header
    // and footer show, in the buffers of the group before it.
    for (std::size_t level = changed; level < levels_.size(); ++level) {
      auto& current = levels_[level];
      current.values.resize(current.key.size());
      for (std::size_t k = 0; k < current.key.size(); ++k) {
        const auto index = current.key[k];
        current.values[k].assign(index < 0 ? std::string_view{} : row->text(index));
      }
      // This state is set even when the header event is then skipped, as the footer's count, texts
      // and sums depend on it.
      keep_group_row(*row, current);
      current.first = position_.row;
      current.totals = Totals(summed_fields_.size());
      if (!event([&] { visitor.group_header(level, current.header.expand(current.first_row, {0, 0, 0})); }))
        return false;
      open_ = level + 1;
    }
    groups_before_row_.clear();
    for (const auto& level : levels_) groups_before_row_.push_back(level.first);
  }
  // Sums cost a parse per row: only a run that shows one pays it.
  if (sums_read()) {
    // Comes after the footers and the fresh totals above, so the row counts for the group it opens
    // and not for the one it ended.
    gather_sums(*row);
    if (groups_shown_)
      for (auto& level : levels_) level.totals.add(summed_values_);
  }
  if (!event([&] { visitor.row(RowView(*row, position_.row)); })) return false;
  ++position_.row;
  return true;
}

// Delivers the events again from position from up to, but not including, to, or through the
// report's end when to is null. It needs an earlier run that kept its rows or its summary, and
// uses that run's templates, rows_ and report totals.
void ReportRun::replay(const PagePosition& from, const PagePosition* to, RunVisitor& visitor) {
  if (summary_) {
    position_ = from;
    resume_pending_ = true;
    visitor.begin();
    walk_summary(visitor, from.event, to);
    return;
  }
  if (!spool_) throw ReportError("O relatório " + definition_.code + " não guardou suas linhas para paginar.");
  // The groups as they were before the first row of the stretch.
  open_ = 0;
  for (std::size_t level = 0; level < levels_.size() && level < from.groups.size(); ++level) {
    auto& current = levels_[level];
    const auto cursor = spool_->cursor(from.groups[level]);
    current.first = from.groups[level];
    // All columns are copied here, not just the shown ones, since the key values below are taken
    // from this row.
    current.first_row = snapshot(cursor);
    current.values.clear();
    for (const auto index : current.key) {
      current.values.emplace_back(index < 0 ? std::string{} : current.first_row[static_cast<std::size_t>(index)]);
    }
    open_ = level + 1;
  }
  // Has to follow the loop, as it needs open_ and the first row of each level.
  total_open_groups(from);
  groups_before_row_ = from.groups;
  position_ = from;
  resume_pending_ = true;
  groups_shown_ = true;
  visitor.begin();
  std::uint32_t skip = from.event;
  for (auto cursor = spool_->cursor(from.row); cursor.valid(); cursor.next()) {
    position_.row = cursor.row();
    if (!row_events(&cursor, visitor, skip, to)) return;
    // from.event belongs to the first row alone. When from lies past the last row the loop does
    // not run, and skip still holds for the closing events below.
    skip = 0;
  }
  position_.row = rows_;
  row_events(nullptr, visitor, skip, to);
}

}  // namespace host::report::detail
