#pragma once
// The base report screen: a report list, the four outputs (print, preview,
// save as, edit in the designer) and the designer component that lets the
// derived screen fill each report query's parameters. A derived screen
// re-wires the events below to handlers of the same names and calls these
// explicitly; nothing here is virtual.
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/db/data_source.h"
#include "host/db/params.h"
#include "host/fw/messages.h"
#include "host/report/report_designer_dialog.h"
#include "host/vcl/forms.h"

namespace host::report {

class ReportDefinitionRef;

// What one output request ran, for the host's automation and its tests.
struct QueryRunRecord {
  std::string name;
  db::TParams params;
  std::int64_t rows{0};
};
struct ReportRunRecord {
  std::string routine;  // "sbtPrintClick", ...
  std::vector<QueryRunRecord> queries;
  std::vector<std::string> outputs;  // files written, printer used
  std::int64_t rows{-1};             // rows the report read; -1 before any
};

// Placeholder components whose only role is their place in the form.
class TSaveDialog : public vcl::TComponent {
 public:
  using vcl::TComponent::TComponent;
  std::string ClassName() const override { return "TSaveDialog"; }
};
class TPopupMenu : public vcl::TComponent {
 public:
  using vcl::TComponent::TComponent;
  std::string ClassName() const override { return "TPopupMenu"; }
};

class TfrmDadosGerRel : public vcl::TForm {
 public:
  explicit TfrmDadosGerRel(vcl::TComponent* AOwner, std::string name = {});
  ~TfrmDadosGerRel() override;
  std::string ClassName() const override { return "TfrmDadosGerRel"; }

  // Inherited components.
  vcl::TPanel& panMenu;
  vcl::TSpeedButton& sbtPrint;
  vcl::TSpeedButton& sbtPreview;
  vcl::TSpeedButton& sbtSalvarComo;
  vcl::TSpeedButton& sbtReportEdit;
  vcl::TComboBox& cbbReportNames;
  vcl::TGroupBox& grbDadosRel;
  vcl::TPanel& panRelat;
  vcl::TLabel& lblCodTela;
  vcl::TLabel& lblCodRel;
  vcl::TBevel& bvlSeparator;
  TMessages& msgPadrao;
  TMessages& msgMensagens;
  TReportDesignerDialog& rpddPadrao;
  TSaveDialog& svdSaveReport;
  TPopupMenu& ppmSalvarRelatorio;

  void FormCreate(vcl::TObject* Sender);
  void FormActivate(vcl::TObject* Sender);
  void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
  void sbtPrintClick(vcl::TObject* Sender);
  void sbtPreviewClick(vcl::TObject* Sender);
  void sbtSalvarComoClick(vcl::TObject* Sender);
  void sbtReportEditClick(vcl::TObject* Sender);

  // Data sources the report definition may read ({dtsAuxFilial.NMFILIAL}).
  void RegisterDataSource(db::TDataSource& source);
  db::TDataSource* FindDataSource(std::string_view name) const;
  const std::vector<db::TDataSource*>& DataSources() const { return data_sources_; }

  // Named values of the derived screen that the host's automation may read
  // (the driver prints them); not used by the report.
  void ExposeValue(std::string name, std::function<std::string()> reader);
  const std::vector<std::pair<std::string, std::function<std::string()>>>& ExposedValues() const { return exposed_; }

  // The report code of this screen (caption of lblCodRel).
  std::string ReportCode() const { return lblCodRel.Caption(); }
  // The definition chosen in cbbReportNames; the standard one when none.
  std::filesystem::path SelectedDefinitionPath() const;
  void ReloadReportNames();

  // Automation: base routines reached and the last report run.
  const std::vector<std::string>& BaseCalls() const { return base_calls_; }
  void ClearBaseCalls() { base_calls_.clear(); }
  const ReportRunRecord* LastRun() const { return last_run_.get(); }

 private:
  friend class ReportJob;
  void run_output(const std::string& routine);
  std::vector<db::TDataSource*> data_sources_;
  std::vector<std::pair<std::string, std::function<std::string()>>> exposed_;
  std::vector<std::filesystem::path> definition_paths_;
  std::vector<std::string> base_calls_;
  std::unique_ptr<ReportRunRecord> last_run_;
};

}  // namespace host::report
