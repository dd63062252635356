/*
 * Collects the filters of a report, checks them and supplies them as parameters when the report
 * asks for them. The constructor places and describes the controls and wires their events to the
 * handlers declared here; the first activation then fills in the session's branch. The choices
 * live in the controls and in two list strings. Each output button runs its checks before it calls
 * the base screen's handler, so an exception from a check stops the output.
 */
#pragma once
// The report-filter screen "Mapa de Enteral/Parenteral" (VMQ35000).
#include <string>

#include "host/db/data_source.h"
#include "host/db/query.h"
#include "host/fw/btn_pesquisa.h"
#include "host/fw/date_edit_plus.h"
#include "host/report/frm_dados_ger_rel.h"
#include "host/vcl/mask_edit.h"

namespace Cli_Vmq35000 {

// Members are initialised in the order written here, whatever the constructor's list says. A panel
// or group must therefore stay above the controls placed on it, and a query above its fields.
class TfrmMapaEnteParen : public host::report::TfrmDadosGerRel {
 public:
  explicit TfrmMapaEnteParen(vcl::TComponent* AOwner);
  ~TfrmMapaEnteParen() override;
  std::string ClassName() const override { return "TfrmMapaEnteParen"; }

  // Branch panel.
  vcl::TPanel& Panel1;
  vcl::TLabel& lblFilial;
  vcl::TMaskEdit& medFilial;
  host::TBtnPesquisa& btpFilial;
  vcl::TEdit& edtFilial;
  // Services.
  vcl::TGroupBox& gpbServico;
  vcl::TRadioButton& rbtTodosServico;
  vcl::TRadioButton& rbtListaServico;
  host::TBtnPesquisa& btpServico;
  // Diets.
  vcl::TGroupBox& gpbDieta;
  vcl::TRadioButton& rbtTodosDieta;
  vcl::TRadioButton& rbtListaDieta;
  host::TBtnPesquisa& btpDieta;
  // Period.
  vcl::TGroupBox& gpbPeriodo;
  vcl::TLabel& Label1;
  vcl::TLabel& Label2;
  host::TDateEditPlus& depIni;
  host::TDateEditPlus& depFin;
  // Administration-time window.
  vcl::TGroupBox& grbHorario;
  vcl::TLabel& Label3;
  vcl::TLabel& Label4;
  vcl::TMaskEdit& medHoraIni;
  vcl::TMaskEdit& medHoraFim;

  // Lookup queries, their result fields and data sources.
  host::db::TADOIBQuery qryFilial;
  // Opened by the parameter binding once the report's parameters are set, to read the code and
  // name of the branch in medFilial.
  host::db::TADOIBQuery qryAuxFilial;
  host::db::TADOIBQuery qryServico;
  host::db::TADOIBQuery qryDieta;
  host::db::TADOIBStringField& qryFilialCDFILIAL;
  host::db::TADOIBStringField& qryFilialNMFILIAL;
  host::db::TADOIBStringField& qryAuxFilialCDFILIAL;
  host::db::TADOIBStringField& qryAuxFilialNMFILIAL;
  host::db::TADOIBStringField& qryServicoCDSERVFILI;
  host::db::TADOIBStringField& qryServicoNMSERVICO;
  host::db::TADOIBStringField& qryDietaCDDIETPAD;
  host::db::TADOIBStringField& qryDietaDSDIETPAD;
  host::db::TDataSource dtsFilial;
  host::db::TDataSource dtsAuxFilial;
  host::db::TDataSource dtsServico__;
  host::db::TDataSource dtsDieta__;

  // Lifecycle.
  void FormCreate(vcl::TObject* Sender);
  void FormActivate(vcl::TObject* Sender);
  void FormClose(vcl::TObject* Sender, vcl::TCloseAction& Action);
  // Time of day.
  std::string Ajusta_Hora(const std::string& stHora, vcl::TMaskEdit& medHora);
  // Decimal hours: "0830" gives 30 / 60 + 8 = 8.5. Throws for a text that does not convert.
  long double StTimeToReal(const std::string& stHora);
  void medHoraIniExit(vcl::TObject* Sender);
  void medHoraFimExit(vcl::TObject* Sender);
  // Output checks.
  void sbtPrintClick(vcl::TObject* Sender);
  void sbtPreviewClick(vcl::TObject* Sender);
  void sbtSalvarComoClick(vcl::TObject* Sender);
  void sbtReportEditClick(vcl::TObject* Sender);
  void ValidHora();
  void depIniExit(vcl::TObject* Sender);
  void depFinExit(vcl::TObject* Sender);
  // Report parameters.
  void rpddPadraoBeforeGetQueryParams(host::db::TParams& Params, bool& Handled);
  // Branch selection.
  void medFilialChange(vcl::TObject* Sender);
  void btpFilialAfterPesq(vcl::TObject* Sender, host::db::TDataSet& DataSet);
  void Panel1Exit(vcl::TObject* Sender);
  // Service and diet selection.
  void rbtListaServicoClick(vcl::TObject* Sender);
  void rbtListaDietaClick(vcl::TObject* Sender);
  void btpServicoClick(vcl::TObject* Sender);
  void btpDietaClick(vcl::TObject* Sender);
  // Lookup bindings.
  void qryServicoBeforeOpen(host::db::TDataSet& DataSet);
  void qryAuxFilialBeforeOpen(host::db::TDataSet& DataSet);

  // Read access for the output checks, which live outside the class; the reference shows later
  // picks as well.
  const std::string& ListaServico() const { return stListaServico; }
  const std::string& ListaDieta() const { return stListaDieta; }

 private:
  void describe_form();
  void describe_branch_panel();
  void describe_service_group();
  void describe_diet_group();
  void describe_period_group();
  void describe_time_group();
  void describe_catalogue();
  void describe_lookup_queries();
  void wire_handlers();
  void branch_defaults();
  // Shared by print, preview and save; editing the report has its own set of checks.
  void run_output_checks();

  std::string stListaServico;
  std::string stListaDieta;
};

}  // namespace Cli_Vmq35000
