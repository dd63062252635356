#pragma once
// What the report designer does, apart from any window: it holds a copy of
// the job's definition, takes the user's edits one by one (an edit that
// would break the definition is refused and changes nothing), runs the
// queries with the screen's current filters for a look at the data, and
// saves the definition or a new variant of it. The desktop window and the
// headless host both drive it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/audit/audit_log.h"
#include "host/report/engine/report_definition.h"
#include "host/report/report_front_end.h"

namespace host::report {

class TfrmDadosGerRel;

// The parts of a body column the designer lets the user change.
struct ColumnEdit {
  std::string title;
  double width{20.0};  // millimetres, > 0
  ColumnFormat format{ColumnFormat::Text};
};

// The first rows of one query as the current filters select them.
struct QueryPreview {
  std::string name;
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;  // column texts; an SQL null is ""
  std::int64_t total_rows{0};
};

// "text", "date", ... as the definition files name them; nullopt otherwise.
std::optional<ColumnFormat> column_format_from_name(std::string_view name);

class ReportDesigner {
 public:
  // The job must outlive the designer.
  explicit ReportDesigner(ReportJob& job);

  // The definition with the edits accepted so far, and where it is saved
  // (the job's file, or the variant made last).
  const ReportDefinition& definition() const { return definition_; }
  const std::filesystem::path& definition_path() const { return path_; }
  TfrmDadosGerRel& screen() const { return job_->screen(); }

  const std::vector<QueryDefinition>& queries() const { return definition_.queries; }
  // The statement of a query that the connected engine runs (its own
  // sql_<engine> when the definition has one, else the common one): what the
  // user edits is what runs.
  const std::string& query_sql(std::size_t query) const;

  // Each edit is checked before it is taken: the definition's rules, and for
  // SQL also that the connected engine accepts the statement and that it
  // uses only declared parameters. A refused edit throws ReportError with
  // the reason and leaves the definition as it was. A blank title is
  // refused too: the report list shows reports by their titles.
  void set_query_sql(std::size_t query, std::string sql);
  void set_title(std::string title);
  void set_column(std::size_t column, const ColumnEdit& edit);

  // Throws ReportError when the definition could not be saved or run.
  void validate() const;

  // Runs every query with the screen's parameters (BeforeGetQueryParams is
  // raised as for any output) and keeps up to `max_rows` rows of each; on
  // record as a preview shown in "Dados" (refused, with ReportError, when
  // the record can not be written).
  std::vector<QueryPreview> preview_data(std::size_t max_rows = 100);

  // The edited definition's paged preview through `front`; one that fails
  // or is cancelled before its pages show is on record as such.
  void preview(ReportFrontEnd& front);

  // A job over the edited definition, for a paged preview.
  ReportJob edited_job() const;

  // Writes the edited definition over its file when that lies in the
  // folder variants are written to (ReportSettings::variants_dir), else as
  // a file of the same name there, which stands in for the original from
  // then on; through a temporary file (a failure leaves the file as it
  // was). Refreshes the screen's list.
  void save();

  // Asks the title with the screen's "NovoCaption"/"NovoPrompt" (the
  // current title proposed), saves the edited definition under that title
  // as the next variant (a number no definition folder uses) in the folder
  // variants are written to, lists it in cbbReportNames and selects it;
  // from then on the designer edits the variant. Returns its file, or
  // nullopt when the user cancelled or gave a blank title (nothing is
  // written). Throws ReportError when no number is left.
  std::optional<std::filesystem::path> new_variant();

 private:
  // Takes `changed` when it is valid; throws otherwise.
  void accept(ReportDefinition changed, bool check_statements);
  void check_statements(const ReportDefinition& definition) const;
  // The audit record of a save of the edited definition to `target`.
  void write_record(const std::filesystem::path& target, const std::string& result, const std::string& message) const;
  // The record of what the designer shows (the "Dados" grid, a preview).
  void write_shown_record(const std::string& destination, std::int64_t rows, const std::string& result,
                          const std::string& message) const;
  static void write_audit(audit::Record record, const std::string& result, const std::string& message);
  std::vector<QueryPreview> read_preview_data(std::size_t max_rows);

  ReportJob* job_;
  ReportDefinition definition_;
  std::filesystem::path path_;
};

}  // namespace host::report
