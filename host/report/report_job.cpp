/*
 * Runs a report definition's queries for one output and puts the files that come out on the audit
 * record. The context raises the screen's designer event before a query, logs the filled
 * parameters in the screen's last_run_, answers template lookups and passes progress to the
 * current front-end. An output may go through record_before_commit and later add_output, or
 * through add_output alone; recorded_ links the two so the second does not record it again.
 * Settings and front-end are process-wide and are read at the moment of use.
 */
#include <algorithm>
#include <cctype>
#include <utility>

#include "base/ascii_text.h"
#include "host/audit/audit_log.h"
#include "host/db/data_module.h"
#include "host/report/engine/report_error.h"
#include "host/report/frm_dados_ger_rel.h"
#include "host/report/output_record.h"
#include "host/report/report_front_end.h"

namespace host::report {

// String shares the final return with any value the switch does not name, so a new ParamType is
// bound as text until it gets a case here.
db::TFieldType field_type(ParamType type) {
  switch (type) {
    case ParamType::DateTime:
      return db::TFieldType::ftDateTime;
    case ParamType::Float:
      return db::TFieldType::ftFloat;
    case ParamType::String:
      break;
  }
  return db::TFieldType::ftString;
}

// Keeps a plain pointer to the screen, which must outlive the job and the contexts made from it.
ReportJob::ReportJob(TfrmDadosGerRel& screen, std::filesystem::path definition_path, ReportDefinition definition)
    : screen_(&screen), definition_path_(std::move(definition_path)), definition_(std::move(definition)) {}

// {labels.responsible}, {labels.registration}, {labels.pharmacist},
// {labels.pharmacist_registration}: the site settings' [labels].
std::optional<std::string> site_label_fact(std::string_view source, std::string_view field) {
  const auto same = base::iequals;
  if (!same(source, "labels")) return std::nullopt;
  const auto& settings = CurrentReportSettings();
  // A setting left empty still comes back as an empty string, not as none, so the lookup in
  // context() stops here instead of going on to the data sources.
  if (same(field, "responsible")) return settings.label_responsible;
  if (same(field, "registration")) return settings.label_registration;
  if (same(field, "pharmacist")) return settings.label_pharmacist;
  if (same(field, "pharmacist_registration")) return settings.label_pharmacist_registration;
  return std::nullopt;
}

RunContext ReportJob::context() {
  RunContext context;
  context.connection = &db::dtmDBGeral().connection();
  TfrmDadosGerRel* screen = screen_;
  // The hooks capture the screen pointer and not the job, so a context stays usable after its job
  // is gone.
  context.before_query = [screen](const QueryDefinition& query, db::TParams& params) {
    // The list is rebuilt from the definition for each query, so the event handler finds the
    // declared parameters with their types and no values from the query before.
    params.Clear();
    for (const auto& param : query.params)
      params.CreateParam(param.name, field_type(param.type), db::TParamType::ptInput);
    screen->rpddPadrao.RaiseBeforeGetQueryParams(params);
    // The site's lead time is the host's to give, not the screen's.
    if (db::TParam* lead = params.FindParam("P_HRPREPARO"); lead != nullptr && !lead->IsSet()) {
      // Runs after the event, so a value the screen set wins. Dividing by 60.0 keeps the fraction:
      // 90 minutes become 1.5 hours.
      lead->AsFloat(CurrentReportSettings().label_lead_minutes / 60.0);
    }
    // Every output runs each query once: one record per raise.
    if (screen->last_run_) screen->last_run_->queries.push_back({query.name, params, 0});
  };
  context.lookup = [screen](std::string_view source_name, std::string_view field) -> std::optional<std::string> {
    // Site facts come first; a "labels" field they don't know falls through to a data source of
    // that name.
    if (const auto site = site_label_fact(source_name, field)) return site;
    const db::TDataSource* source = screen->FindDataSource(source_name);
    if (source == nullptr || source->DataSet == nullptr || !source->DataSet->Active()) return std::nullopt;
    const db::TADOIBStringField* found = source->DataSet->FindField(field);
    if (found == nullptr || source->DataSet->IsEmpty()) return std::nullopt;
    return found->AsString();
  };
  context.progress = [screen](std::int64_t rows) {
    if (screen->last_run_) screen->last_run_->rows = rows;
    return CurrentReportFrontEnd().progress(rows);
  };
  context.page_progress = [](int page, int pages) { return CurrentReportFrontEnd().page_progress(page, pages); };
  return context;
}

std::int64_t ReportJob::run_queries() {
  RunContext run = context();
  std::int64_t total = 0;
  for (const auto& query : definition_.queries) {
    db::TParams params;
    // The hook must run before binding: it creates and fills the parameters, and adds the
    // last_run_ entry whose row count is set below.
    run.before_query(query, params);
    auto statement = run.connection->prepare(query.sql_for(*run.connection));
    db::bind_params(*statement, params);
    std::int64_t rows = 0;
    while (statement->step()) ++rows;
    // The record before_query just made is this run's.
    if (screen_->last_run_ && !screen_->last_run_->queries.empty()) screen_->last_run_->queries.back().rows = rows;
    total += rows;
  }
  return total;
}

// Needs a non-null last_run_, which both callers check first. An AuditError passes through for
// them to translate.
void ReportJob::write_output_record(const std::string& output) {
  auto& run = *screen_->last_run_;
  auto record = output_record(*this, &run, action_of(output), {output}, run.rows);
  record.result = "done";
  audit::write_record(record);
}

void ReportJob::add_output(std::string output) {
  if (!screen_->last_run_) return;
  auto& run = *screen_->last_run_;
  // An output made from inside a preview or the designer is on record as
  // soon as it is made; the routine's own outputs when the routine ends.
  const bool early = std::find(recorded_.begin(), recorded_.end(), output) != recorded_.end();
  if (!is_own_output(run.routine, output) && !early) {
    try {
      write_output_record(output);
    } catch (const audit::AuditError& error) {
      // Without a record the output may not stay, so it is removed before the error is reported.
      remove_outputs({output});
      throw ReportError(error.what());
    }
  }
  run.outputs.push_back(std::move(output));
}

void ReportJob::record_before_commit(const std::string& output) {
  if (!screen_->last_run_) return;
  // The routine's own output goes to its callback, if one is set, and is not added to recorded_,
  // because add_output skips own outputs anyway.
  if (is_own_output(screen_->last_run_->routine, output)) {
    // The routine's record; its AuditError is the routine's to tell.
    if (own_record_) own_record_(output);
    return;
  }
  try {
    write_output_record(output);
  } catch (const audit::AuditError& error) {
    throw ReportError(error.what());
  }
  // Reached only once the record is written; add_output finds the name here and writes no second
  // one.
  recorded_.push_back(output);
}

namespace {
ReportSettings& settings_storage() {
  static ReportSettings settings;
  return settings;
}
ReportFrontEnd*& front_end_storage() {
  static ReportFrontEnd* front_end = nullptr;
  return front_end;
}

// Without a front-end every output only prepares its data.
class QueriesOnlyFrontEnd final : public ReportFrontEnd {
 public:
  void print(ReportJob& job) override { job.run_queries(); }
  void preview(ReportJob& job) override { job.run_queries(); }
  void design(ReportJob& job) override { job.run_queries(); }
};
}  // namespace

void SetReportSettings(ReportSettings settings) { settings_storage() = std::move(settings); }
const ReportSettings& CurrentReportSettings() { return settings_storage(); }
void SetReportFrontEnd(ReportFrontEnd* front_end) { front_end_storage() = front_end; }
// The front-end is looked up at each call, so passing null to SetReportFrontEnd brings the
// fallback back.
ReportFrontEnd& CurrentReportFrontEnd() {
  static QueriesOnlyFrontEnd fallback;
  return front_end_storage() != nullptr ? *front_end_storage() : fallback;
}

}  // namespace host::report
