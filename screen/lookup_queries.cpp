// The four lookup queries: statements as stored (each in the four texts
// the query component chooses from by engine), parameters, result fields
// and settings, and the two before-open bindings of the branch code.
#include <initializer_list>

#include "screen/frm_mapa_ente_paren.h"

namespace Cli_Vmq35000 {

namespace {

using host::db::TADOIBQuery;
using host::db::TStrings;

// Clears first, so a second call replaces the statement instead of appending to it.
void set_lines(TStrings& target, std::initializer_list<const char*> lines) {
  target.Clear();
  for (const char* line : lines) target.Add(line);
}

// The four texts hold the same statement; the one-space last line that
// some queries carry in SQL alone is kept as stored.
void set_statement(TADOIBQuery& query, std::initializer_list<const char*> lines, bool trailing_space_line_in_sql) {
  set_lines(query.SQL_ORACLE, lines);
  set_lines(query.SQL_MSSQL, lines);
  set_lines(query.SQL_IB, lines);
  set_lines(query.SQL, lines);
  if (trailing_space_line_in_sql) query.SQL.Add(" ");
}

// Active is false as built: the query component starts closed.
void apply_common_settings(TADOIBQuery& query, host::db::TDataSource& source) {
  // The connections and the transaction belong to the shared data module. The queries hold just
  // pointers to them, so the module must outlive the screen.
  auto& data_module = host::db::dtmDBGeral();
  query.ADOConnection = &data_module.adcGeral;
  query.DataBase = &data_module.dtbGeral;
  query.Transaction = &data_module.ibtGeral;
  query.ADOLockType = host::db::TADOLockType::ltReadOnly;
  query.ADOCursorLocation = host::db::TCursorLocation::clUseClient;
  query.ADOCursorType = host::db::TCursorType::ctKeyset;
  query.ADOCacheSize = 1;
  // In ADO, zero means no limit on the number of rows.
  query.ADOMaxRecords = 0;
  query.ADOPrepared = false;
  query.ParamCheck = true;
  query.CachedUpdates = false;
  query.AutoCalcFields = true;
  query.ADOEnableBCD = false;
  query.ADOFiltered = false;
  query.ObjectView = false;
  query.DataSource = &source;
  // Gives whoever holds the data source, such as a search button, access to this query's rows.
  source.DataSet = &query.Query();
}

void describe_field(host::db::TADOIBStringField& field, const char* label, int size, int display_width, bool required,
                    const char* edit_mask) {
  field.DisplayLabel = label;
  field.Size = size;
  field.DisplayWidth = display_width;
  field.Required = required;
  field.EditMask = edit_mask;
}

}  // namespace

void TfrmMapaEnteParen::describe_lookup_queries() {
  set_statement(qryFilial, {"SELECT", "   CDFILIAL,", "   NMFILIAL", "FROM", "   FILIAL"}, true);
  set_statement(qryAuxFilial,
                {"SELECT", "   CDFILIAL,", "   NMFILIAL", "FROM", "   FILIAL", "WHERE", "   CDFILIAL = :P_CDFILIAL"},
                true);
  set_statement(
      qryServico,
      {"SELECT", "   CDSERVFILI,", "   NMSERVICO", "FROM", "   SERVICO", "WHERE", "   (CDFILIAL     = :P_CDFILIAL) AND",
       "   (IDTIPOSERV   = 'D')         AND", "   (IDTPSERVHOSP = '1')", "ORDER BY", "   CDSERVFILI"},
      false);
  set_statement(qryDieta,
                {"SELECT", "   CDDIETPAD,", "   DSDIETPAD", "FROM", "   DIETPADR", "WHERE", "   IDFORMDIET = '2'",
                 "ORDER BY", "   CDDIETPAD"},
                true);

  using host::db::TFieldType;
  using host::db::TParamType;
  qryServico.DeclareParam("P_CDFILIAL", TFieldType::ftString, TParamType::ptUnknown);
  qryAuxFilial.DeclareParam("P_CDFILIAL", TFieldType::ftString, TParamType::ptUnknown);

  apply_common_settings(qryFilial, dtsFilial);
  apply_common_settings(qryAuxFilial, dtsAuxFilial);
  apply_common_settings(qryServico, dtsServico__);
  apply_common_settings(qryDieta, dtsDieta__);

  // Display width 0: the size serves as the width.
  describe_field(qryFilialCDFILIAL, "Código", 4, 6, true, ">aaaa;0; ");
  describe_field(qryFilialNMFILIAL, "Nome", 30, 0, false, "");
  describe_field(qryServicoCDSERVFILI, "Código", 5, 0, true, "");
  describe_field(qryServicoNMSERVICO, "Nome", 40, 0, false, "");
  describe_field(qryDietaCDDIETPAD, "Código", 4, 0, true, "");
  describe_field(qryDietaDSDIETPAD, "Descrição", 50, 40, false, "");
  describe_field(qryAuxFilialCDFILIAL, "", 4, 0, true, "");
  describe_field(qryAuxFilialNMFILIAL, "", 30, 0, false, "");

  for (auto* source : {&dtsFilial, &dtsAuxFilial, &dtsServico__, &dtsDieta__}) RegisterDataSource(*source);
}

// Covers any opening of the query, including one that does not come through btpServicoClick, which
// sets the same value itself.
void TfrmMapaEnteParen::qryServicoBeforeOpen(host::db::TDataSet& /*DataSet*/) {
  qryServico.ParamByName("P_CDFILIAL").AsString(medFilial.Text());
}

// Takes the code from the control at the moment of opening, so medFilial must hold the wanted
// branch before the parameter binding opens this query.
void TfrmMapaEnteParen::qryAuxFilialBeforeOpen(host::db::TDataSet& /*DataSet*/) {
  qryAuxFilial.ParamByName("P_CDFILIAL").AsString(medFilial.Text());
}

}  // namespace Cli_Vmq35000
