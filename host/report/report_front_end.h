#pragma once
// How a front-end carries out the outputs the base report screen prepares:
// the desktop prints through the system's dialogs and shows a preview
// window; the headless host writes a PDF for print and PNG pages for
// preview. Save as is the same everywhere and lives in the base screen.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/report/engine/report_definition.h"
#include "host/report/engine/report_engine.h"

namespace host::report {

class TfrmDadosGerRel;

// A template's {labels.FIELD}: the site's label facts (responsible,
// registration) from the report settings; none for any other source.
std::optional<std::string> site_label_fact(std::string_view source, std::string_view field);

// The parameter type a definition declares, as the query layer types it.
db::TFieldType field_type(ParamType type);

// One output request, ready to run: the definition and a context whose
// before-query hook raises the screen's designer event.
class ReportJob {
 public:
  ReportJob(TfrmDadosGerRel& screen, std::filesystem::path definition_path, ReportDefinition definition);

  TfrmDadosGerRel& screen() const { return *screen_; }
  const std::filesystem::path& definition_path() const { return definition_path_; }
  const ReportDefinition& definition() const { return definition_; }
  ReportDefinition& definition() { return definition_; }
  // A fresh context for one run of the engine.
  RunContext context();
  // Runs every query of the definition once, as the designer does when it
  // prepares its data, without laying anything out.
  std::int64_t run_queries();
  // Records an output the run produced (a file, a printer).
  void add_output(std::string output);
  // Puts a file that is complete but not yet under its name on record,
  // before it takes the name (AtomicFile::commit): a record that can not
  // be written throws and leaves a file saved there before as it was.
  void record_before_commit(const std::string& output);
  // How the screen's routine puts its own output on record early.
  void on_own_output_complete(std::function<void(const std::string&)> record) { own_record_ = std::move(record); }

 private:
  void write_output_record(const std::string& output);

  TfrmDadosGerRel* screen_;
  std::filesystem::path definition_path_;
  ReportDefinition definition_;
  std::function<void(const std::string&)> own_record_;
  std::vector<std::string> recorded_;  // on record before their commit
};

class ReportFrontEnd {
 public:
  virtual ~ReportFrontEnd() = default;
  virtual void print(ReportJob& job) = 0;
  virtual void preview(ReportJob& job) = 0;
  virtual void design(ReportJob& job) = 0;
  // Rows read so far in a long run; false cancels it (nothing is written).
  virtual bool progress(std::int64_t /*rows*/) { return true; }
  // A paged output about to paint page `page` of `pages`; false cancels.
  virtual bool page_progress(int /*page*/, int /*pages*/) { return true; }
  // A run the user cancelled: true when the front-end told the user (as
  // information, not an error) and the action ends there; false lets the
  // cancel go on as an error.
  virtual bool show_cancel() { return false; }
};

struct ReportSettings {
  // The bundled definitions, or the one folder the user forced.
  std::filesystem::path reports_dir{"reports"};
  // Site-wide folders of variants, least important first.
  std::vector<std::filesystem::path> site_reports_dirs;
  // Where the designer writes; empty: into reports_dir.
  std::filesystem::path user_reports_dir;
  std::string printer;                // empty: the system's default
  std::filesystem::path print_pdf;    // headless print target
  std::filesystem::path preview_dir;  // headless preview pages
  // The site's facts a label prints, reachable in templates as
  // {labels.responsible} and {labels.registration}.
  std::string label_responsible;   // the professional responsible for the kitchen
  std::string label_registration;  // their council registration
  // Parenteral nutrition is prepared under a pharmacist: their name and
  // council registration ({labels.pharmacist}, {labels.pharmacist_registration}).
  std::string label_pharmacist;
  std::string label_pharmacist_registration;
  // An unattended print of labels the printer's margins would cut goes
  // ahead only when the site says so ([labels] print_cut_labels).
  bool print_cut_labels{false};
  // How long before its administration a feed is prepared: a label prints
  // the planned preparation time and counts its validity from it
  // ([labels] lead_minutes; a definition takes it as P_HRPREPARO, hours).
  int label_lead_minutes{60};

  // Every folder definitions are read from, least important first.
  std::vector<std::filesystem::path> definition_dirs() const {
    std::vector<std::filesystem::path> dirs{reports_dir};
    dirs.insert(dirs.end(), site_reports_dirs.begin(), site_reports_dirs.end());
    if (!user_reports_dir.empty()) dirs.push_back(user_reports_dir);
    return dirs;
  }
  const std::filesystem::path& variants_dir() const {
    return user_reports_dir.empty() ? reports_dir : user_reports_dir;
  }
};

void SetReportSettings(ReportSettings settings);
const ReportSettings& CurrentReportSettings();
void SetReportFrontEnd(ReportFrontEnd* front_end);  // not owned
ReportFrontEnd& CurrentReportFrontEnd();

}  // namespace host::report
