/*
 * Keeps an edited copy of a job's report definition, and checks, previews and saves it. Each edit
 * is made on a further copy and passed to accept, which replaces definition_ only after the
 * checks, so a refused edit changes nothing. preview_data runs the queries itself, while preview
 * hands the front end a job built from the edited definition. Saves and previews go to the audit
 * log, and a failure to write there reaches the caller as a ReportError. A successful save or new
 * variant also moves path_, so later saves go to that file.
 */
#include "host/report/report_designer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

#include "host/audit/audit_log.h"
#include "host/db/data_module.h"
#include "host/db/params.h"
#include "host/report/engine/definition_files.h"
#include "host/report/engine/optional_columns.h"
#include "host/report/engine/report_error.h"
#include "host/report/frm_dados_ger_rel.h"
#include "host/report/output_record.h"
#include "host/vcl/forms.h"

namespace host::report {

namespace {

// Where the designer shows a query's rows.
constexpr const char* kDataGrid = "Dados";

// column_format_from_name searches this list: a format left out of it is not found by its name.
constexpr std::array kFormats{ColumnFormat::Text,   ColumnFormat::Date,  ColumnFormat::DateTime,
                              ColumnFormat::Number, ColumnFormat::Hours, ColumnFormat::Map};

// True for an empty text too. The unsigned char matters: std::isspace is undefined for negative
// values, which the bytes of accented letters can be.
bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// Returns a reference into `query`, so set_query_sql can assign through it. Without a statement of
// the engine's own, the edit changes the common one, which other engines may share.
std::string& statement_for(QueryDefinition& query, const std::string& engine) {
  const auto own = query.engine_sql.find(engine);
  return own == query.engine_sql.end() ? query.sql : own->second;
}

// The index counts from 0 and the message from 1: index 2 in a report with two queries is reported
// as number 3.
const QueryDefinition& query_at(const ReportDefinition& definition, std::size_t index) {
  if (index >= definition.queries.size())
    throw ReportError("O relatório " + definition.code + " não tem a consulta número " + std::to_string(index + 1) +
                      ".");
  return definition.queries[index];
}

}  // namespace

std::optional<ColumnFormat> column_format_from_name(std::string_view name) {
  for (const auto format : kFormats)
    if (format_name(format) == name) return format;
  return std::nullopt;
}

// The definition is copied, so edits do not reach the job's own.
ReportDesigner::ReportDesigner(ReportJob& job)
    : job_(&job), definition_(job.definition()), path_(job.definition_path()) {}

const std::string& ReportDesigner::query_sql(std::size_t query) const {
  return query_at(definition_, query).sql_for(db::dtmDBGeral().connection().sql_engine());
}

// `statements` is false for edits that leave the SQL alone, which spares preparing every query on
// the connection. The assignment comes last, after everything that can refuse the change.
void ReportDesigner::accept(ReportDefinition changed, bool statements) {
  validate_definition(changed, path_.string());
  if (statements) check_statements(changed);
  definition_ = std::move(changed);
}

void ReportDesigner::check_statements(const ReportDefinition& definition) const {
  db::Connection& connection = db::dtmDBGeral().connection();
  for (const auto& query : definition.queries) {
    const auto where = "A consulta '" + query.name + "' do relatório " + definition.code;
    std::unique_ptr<db::Statement> statement;
    try {
      // Prepared only, never run: the engine checks the text, the tables
      // and the columns (those the query may do without as it runs).
      statement = connection.prepare(statement_for(query, connection));
    } catch (const db::DatabaseError& error) {
      throw ReportError(where + " não é válida: " + error.what());
    }
    // The check goes one way: a name the SQL uses must be declared, but a declared parameter that
    // the SQL does not use passes.
    db::TParams declared;
    for (const auto& param : query.params)
      declared.CreateParam(param.name, field_type(param.type), db::TParamType::ptInput);
    for (const auto& name : statement->parameter_names())
      if (declared.FindParam(name) == nullptr)
        throw ReportError(where + " usa o parâmetro :" + name + ", que não está declarado em \"params\".");
  }
}

void ReportDesigner::set_query_sql(std::size_t query, std::string sql) {
  // Called only for its range check, which must come before the indexing below.
  query_at(definition_, query);
  ReportDefinition changed = definition_;
  statement_for(changed.queries[query], db::dtmDBGeral().connection().sql_engine()) = std::move(sql);
  accept(std::move(changed), true);
}

void ReportDesigner::set_title(std::string title) {
  // The report list shows reports by their titles.
  if (blank(title)) throw ReportError("O título do relatório não pode ficar em branco.");
  ReportDefinition changed = definition_;
  changed.title = std::move(title);
  accept(std::move(changed), false);
}

// All three fields are replaced, so the caller must fill in those it wants kept; a ColumnEdit left
// at its defaults would set an empty title, 20 mm and Text.
void ReportDesigner::set_column(std::size_t column, const ColumnEdit& edit) {
  if (column >= definition_.columns.size())
    throw ReportError("O relatório " + definition_.code + " não tem a coluna número " + std::to_string(column + 1) +
                      ".");
  ReportDefinition changed = definition_;
  auto& target = changed.columns[column];
  target.title = edit.title;
  target.width = edit.width;
  target.format = edit.format;
  accept(std::move(changed), false);
}

void ReportDesigner::validate() const {
  validate_definition(definition_, path_.string());
  check_statements(definition_);
}

std::vector<QueryPreview> ReportDesigner::preview_data(std::size_t max_rows) {
  // The grid shows patients' data as any preview does: on record, and not
  // shown when the record can not be written.
  try {
    audit::check_writable();
  } catch (const audit::AuditError& error) {
    throw ReportError(error.what());
  }
  std::vector<QueryPreview> previews;
  std::int64_t rows = 0;
  try {
    previews = read_preview_data(max_rows);
    // Counts the rows read, not the rows kept: with max_rows 100, queries of 250 and 30 rows are
    // recorded as 280, though 130 are returned.
    for (const auto& preview : previews) rows += preview.total_rows;
  } catch (const RunCancelled&) {
    write_shown_record(kDataGrid, -1, "cancelled", "Geração do relatório cancelada.");
    throw;
  } catch (const std::exception& error) {
    // -1 stands in for a row count on a run that did not finish. If this record fails too, its
    // ReportError, which carries both messages, leaves in place of the original.
    write_shown_record(kDataGrid, -1, "failed", error.what());
    throw;
  }
  // Outside the try, so a failure to write this record is not recorded again as a failed run; the
  // rows are then not returned.
  write_shown_record(kDataGrid, rows, "done", {});
  return previews;
}

void ReportDesigner::preview(ReportFrontEnd& front) {
  // The job lives only for this call: the front end must not keep a reference to it after
  // returning.
  ReportJob trial = edited_job();
  // A preview that shows its pages is on record when it opens; one that
  // fails or is cancelled before is on record as such.
  try {
    front.preview(trial);
  } catch (const RunCancelled&) {
    write_shown_record("preview", -1, "cancelled", "Geração do relatório cancelada.");
    throw;
  } catch (const std::exception& error) {
    write_shown_record("preview", -1, "failed", error.what());
    throw;
  }
}

std::vector<QueryPreview> ReportDesigner::read_preview_data(std::size_t max_rows) {
  RunContext run = job_->context();
  std::vector<QueryPreview> previews;
  for (const auto& query : definition_.queries) {
    db::TParams params;
    // Comes before the binding below, which takes its values from `params`.
    run.before_query(query, params);
    std::unique_ptr<db::Statement> statement;
    try {
      statement = run.connection->prepare(statement_for(query, *run.connection));
      db::bind_params(*statement, params);
    } catch (const db::DatabaseError& error) {
      throw ReportError("Erro na consulta '" + query.name + "' do relatório " + definition_.code + ": " + error.what());
    }
    QueryPreview preview;
    preview.name = query.name;
    for (int column = 0; column < statement->column_count(); ++column)
      preview.columns.emplace_back(statement->column_name(column));
    // Reads to the end even when enough rows are kept, so total_rows is the full count: of 250
    // rows with max_rows 100, the last 150 are only counted.
    while (statement->step()) {
      ++preview.total_rows;
      // Progress is reported every 1024 rows, so a shorter query never calls it. A false answer
      // cancels the run and drops the previews read so far.
      if (run.progress && preview.total_rows % 1024 == 0 && !run.progress(preview.total_rows)) throw RunCancelled();
      if (preview.rows.size() >= max_rows) continue;
      std::vector<std::string> row;
      for (int column = 0; column < statement->column_count(); ++column)
        row.emplace_back(statement->column_is_null(column) ? std::string_view{} : statement->column_text(column));
      preview.rows.push_back(std::move(row));
    }
    previews.push_back(std::move(preview));
  }
  return previews;
}

ReportJob ReportDesigner::edited_job() const { return ReportJob(job_->screen(), path_, definition_); }

void ReportDesigner::save() {
  // Comes first, so an invalid definition leaves neither a file nor a record.
  validate();
  // A definition from a folder of others (the bundled ones, a site-wide
  // one) is saved as the user's own copy of it, which stands in for it
  // from then on.
  const auto& directory = CurrentReportSettings().variants_dir();
  std::error_code ignored;
  // Compares the folders themselves, not their spelling, so a link to the variants folder counts
  // as own. An error, such as a folder that does not exist yet, gives false and leads to the copy.
  const bool own = std::filesystem::equivalent(path_.parent_path(), directory, ignored);
  const auto target = own ? path_ : directory / path_.filename();
  if (!own) create_private_directories(directory);
  // On record before the file takes its place; a save that then fails is
  // on record as failed.
  write_record(target, "done", {});
  // A failed write leaves two records, "done" and then "failed", and path_ stays on the old file.
  try {
    save_definition(definition_, target);
  } catch (const std::exception& error) {
    write_record(target, "failed", error.what());
    throw;
  }
  path_ = target;
  job_->screen().ReloadReportNames();
}

void ReportDesigner::write_record(const std::filesystem::path& target, const std::string& result,
                                  const std::string& message) const {
  auto record = output_record(*job_, job_->screen().LastRun(), "design", {target.string()}, -1);
  // Uses the edited title and the target's file name, since the job still holds the definition it
  // was opened with.
  record.variant = definition_.title + " (" + target.filename().string() + ")";
  write_audit(record, result, message);
}

void ReportDesigner::write_shown_record(const std::string& destination, std::int64_t rows, const std::string& result,
                                        const std::string& message) const {
  auto record = output_record(*job_, job_->screen().LastRun(), "preview", {"preview"}, rows);
  record.variant = definition_.title + " (" + path_.filename().string() + ")";
  // Tells the grid from the paged preview; both are recorded as "preview" output.
  record.destination = destination;
  write_audit(record, result, message);
}

void ReportDesigner::write_audit(audit::Record record, const std::string& result, const std::string& message) {
  record.result = result;
  record.message = message;
  try {
    audit::write_record(record);
  } catch (const audit::AuditError& error) {
    // Joins both texts, so the failure being recorded is not lost behind the audit log's own.
    throw ReportError(message.empty() ? std::string(error.what()) : message + "\n" + error.what());
  }
}

std::optional<std::filesystem::path> ReportDesigner::new_variant() {
  TfrmDadosGerRel& form = job_->screen();
  const auto title = vcl::Application().Front().input_text(form.msgPadrao.Msg("NovoCaption"),
                                                           form.msgPadrao.Msg("NovoPrompt"), definition_.title);
  if (!title || blank(*title)) return std::nullopt;
  ReportDefinition variant = definition_;
  // Set on the copy, so definition_ keeps its title if a check or the write throws.
  variant.title = *title;
  validate_definition(variant, path_.string());
  check_statements(variant);
  const auto& settings = CurrentReportSettings();
  const auto folders = settings.definition_dirs();
  try {
    audit::check_writable();
  } catch (const audit::AuditError& error) {
    throw ReportError(error.what());
  }
  // Its number is known once it is written; a new file unrecorded goes.
  const auto path = save_new_variant(variant, folders, settings.variants_dir(), form.ReportCode());
  // write_record reads the title from definition_, so the variant must be in place before it runs.
  // `variant` now holds the previous definition, ready to be swapped back.
  std::swap(definition_, variant);
  try {
    write_record(path, "done", {});
  } catch (...) {
    // Undoes the swap and removes the file. A failed removal is ignored, so that the record's
    // error is the one thrown.
    std::swap(definition_, variant);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
    throw;
  }
  path_ = path;
  form.ReloadReportNames();
  // By position, not by title: a variant may repeat another's title.
  const auto listed = find_definitions(folders, form.ReportCode());
  const auto found = std::find_if(listed.begin(), listed.end(), [&](const std::filesystem::path& item) {
    return item.filename() == path.filename();
  });
  // The position in `listed` is used as the combo's index, so both must have the same order: the
  // third file selects item 2. When the file is not listed, this leaves the selection alone.
  if (found != listed.end()) form.cbbReportNames.ItemIndex(static_cast<int>(found - listed.begin()));
  return path;
}

}  // namespace host::report
