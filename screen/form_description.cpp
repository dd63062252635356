// The screen's form description: every control with its captions, masks,
// colours, bounds, tab order and fonts, as the form designer stores them.
#include "screen/frm_mapa_ente_paren.h"

#include "host/vcl/placement.h"

namespace Cli_Vmq35000 {

namespace {

// The parts between semicolons are the mask, a 0 that keeps mask literals out of the text, and the
// blank character. The branch code's field description in the lookup queries repeats this string,
// so change both together.
constexpr const char* kBranchMask = ">aaaa;0; ";
// The 0 keeps the colon out of the text, so 08:30 on screen is read as "0830". The time rules cut
// the hour from positions 0-1 and the minute from 2-3; with the colon saved, the minute piece
// would become ":3".
constexpr const char* kTimeMask = "99:99;0; ";

// Works on its own copy, so a control changes only when the result is assigned back to it.
vcl::TFont bold(vcl::TFont font) {
  font.Bold = true;
  return font;
}

}  // namespace

// A parent must exist before the controls placed on it, and a query before the fields added to it.
// C++ initialises members in the order the class declares them, whatever the order of this list,
// so a new control needs its declaration after its parent's. The field sizes given here are set
// again in describe_lookup_queries and must agree.
TfrmMapaEnteParen::TfrmMapaEnteParen(vcl::TComponent* AOwner)
    : host::report::TfrmDadosGerRel(AOwner, "frmMapaEnteParen"),
      Panel1(vcl::Place<vcl::TPanel>(*this, "Panel1", panRelat, -3, 30, 378, 36)),
      lblFilial(vcl::Place<vcl::TLabel>(*this, "lblFilial", Panel1, 8, 9, 27, 13)),
      medFilial(vcl::Place<vcl::TMaskEdit>(*this, "medFilial", Panel1, 57, 6, 56, 21)),
      btpFilial(vcl::Place<host::TBtnPesquisa>(*this, "btpFilial", Panel1, 118, 6, 21, 21)),
      edtFilial(vcl::Place<vcl::TEdit>(*this, "edtFilial", Panel1, 146, 6, 216, 21)),
      gpbServico(vcl::Place<vcl::TGroupBox>(*this, "gpbServico", grbDadosRel, 5, 88, 110, 75)),
      rbtTodosServico(vcl::Place<vcl::TRadioButton>(*this, "rbtTodosServico", gpbServico, 8, 20, 99, 17)),
      rbtListaServico(vcl::Place<vcl::TRadioButton>(*this, "rbtListaServico", gpbServico, 8, 46, 66, 17)),
      btpServico(vcl::Place<host::TBtnPesquisa>(*this, "btpServico", gpbServico, 75, 43, 21, 21)),
      gpbDieta(vcl::Place<vcl::TGroupBox>(*this, "gpbDieta", grbDadosRel, 119, 88, 110, 75)),
      rbtTodosDieta(vcl::Place<vcl::TRadioButton>(*this, "rbtTodosDieta", gpbDieta, 8, 20, 88, 17)),
      rbtListaDieta(vcl::Place<vcl::TRadioButton>(*this, "rbtListaDieta", gpbDieta, 8, 46, 66, 17)),
      btpDieta(vcl::Place<host::TBtnPesquisa>(*this, "btpDieta", gpbDieta, 75, 43, 21, 21)),
      gpbPeriodo(vcl::Place<vcl::TGroupBox>(*this, "gpbPeriodo", grbDadosRel, 233, 88, 135, 75)),
      Label1(vcl::Place<vcl::TLabel>(*this, "Label1", gpbPeriodo, 6, 23, 15, 13)),
      Label2(vcl::Place<vcl::TLabel>(*this, "Label2", gpbPeriodo, 6, 48, 19, 13)),
      depIni(vcl::Place<host::TDateEditPlus>(*this, "depIni", gpbPeriodo, 28, 20, 100, 21)),
      depFin(vcl::Place<host::TDateEditPlus>(*this, "depFin", gpbPeriodo, 28, 45, 100, 21)),
      grbHorario(vcl::Place<vcl::TGroupBox>(*this, "grbHorario", grbDadosRel, 5, 164, 363, 46)),
      Label3(vcl::Place<vcl::TLabel>(*this, "Label3", grbHorario, 9, 21, 15, 13)),
      Label4(vcl::Place<vcl::TLabel>(*this, "Label4", grbHorario, 96, 21, 19, 13)),
      medHoraIni(vcl::Place<vcl::TMaskEdit>(*this, "medHoraIni", grbHorario, 29, 18, 40, 21)),
      medHoraFim(vcl::Place<vcl::TMaskEdit>(*this, "medHoraFim", grbHorario, 119, 18, 40, 21)),
      qryFilial("qryFilial"),
      qryAuxFilial("qryAuxFilial"),
      qryServico("qryServico"),
      qryDieta("qryDieta"),
      qryFilialCDFILIAL(qryFilial.AddStringField("qryFilialCDFILIAL", "CDFILIAL", 4)),
      qryFilialNMFILIAL(qryFilial.AddStringField("qryFilialNMFILIAL", "NMFILIAL", 30)),
      qryAuxFilialCDFILIAL(qryAuxFilial.AddStringField("qryAuxFilialCDFILIAL", "CDFILIAL", 4)),
      qryAuxFilialNMFILIAL(qryAuxFilial.AddStringField("qryAuxFilialNMFILIAL", "NMFILIAL", 30)),
      qryServicoCDSERVFILI(qryServico.AddStringField("qryServicoCDSERVFILI", "CDSERVFILI", 5)),
      qryServicoNMSERVICO(qryServico.AddStringField("qryServicoNMSERVICO", "NMSERVICO", 40)),
      qryDietaCDDIETPAD(qryDieta.AddStringField("qryDietaCDDIETPAD", "CDDIETPAD", 4)),
      qryDietaDSDIETPAD(qryDieta.AddStringField("qryDietaDSDIETPAD", "DSDIETPAD", 50)),
      dtsFilial("dtsFilial"),
      dtsAuxFilial("dtsAuxFilial"),
      dtsServico__("dtsServico__"),
      dtsDieta__("dtsDieta__") {
  describe_form();
  describe_branch_panel();
  describe_service_group();
  describe_diet_group();
  describe_period_group();
  describe_time_group();
  describe_catalogue();
  describe_lookup_queries();
  // Attached last, so the assignments made by the calls above, such as checking a radio button,
  // cannot run these handlers on a half-described form.
  wire_handlers();
}

TfrmMapaEnteParen::~TfrmMapaEnteParen() = default;

void TfrmMapaEnteParen::describe_form() {
  Caption("Mapa de Enteral/Parenteral");
  FormStyle(vcl::TFormStyle::fsMDIChild);
  BorderStyle(vcl::TFormBorderStyle::bsSizeable);
  SetBounds(224, 163, 381, 270);
  PixelsPerInch(96);
  Visible(true);

  lblCodTela.Caption("VMQ35000");
  lblCodTela.Width(49);
  grbDadosRel.Width(365);
  grbDadosRel.Height(204);
  bvlSeparator.Top(15);
  bvlSeparator.Width(361);
  bvlSeparator.Height(5);
  panRelat.Width(369);
  // Panel1 is placed at top 30 with height 36, so its lower edge falls exactly on this 66.
  panRelat.Height(66);
  // With an alignment the parent would dictate the panel's size; without one the width and height
  // given here hold.
  panRelat.Align(vcl::TAlign::alNone);
  cbbReportNames.Width(295);
  panMenu.Width(365);
  lblCodRel.Caption("VMQ350");
  lblCodRel.Width(37);
}

void TfrmMapaEnteParen::describe_branch_panel() {
  Panel1.TabOrder(1);
  Panel1.BevelInner(vcl::TBevelCut::bvRaised);
  Panel1.BevelOuter(vcl::TBevelCut::bvLowered);

  lblFilial.Caption("Filial");
  lblFilial.Font(bold(lblFilial.Font()));

  medFilial.EditMask(kBranchMask);
  // Four is also the size of CDFILIAL and the length Panel1Exit passes to Ajusta, so a longer
  // branch code means changing them all.
  medFilial.MaxLength(4);
  medFilial.Color(vcl::TColor::clInfoBk);
  medFilial.TabOrder(0);

  btpFilial.Hint("Pesquisar");
  btpFilial.Title("Filial");
  btpFilial.Associate(&medFilial);
  btpFilial.DataSource(&dtsFilial);
  // The title and the empty-list text are fixed here because this button has no click handler on
  // the form. The service and diet buttons have one, which builds its title from the message
  // catalogue.
  btpFilial.EmptyError("Não há filial cadastrada.");

  edtFilial.Color(vcl::TColor::clBtnFace);
  // The name is never typed: it is filled from the session, from the search pick or by the branch
  // validation.
  edtFilial.Enabled(false);
  edtFilial.TabOrder(2);
}

void TfrmMapaEnteParen::describe_service_group() {
  gpbServico.Caption("Serviço");
  // Tab order counts among controls of the same parent, so this 1 does not clash with Panel1's 1.
  gpbServico.TabOrder(1);
  gpbServico.Font(bold(gpbServico.Font()));

  rbtTodosServico.Caption("Todos");
  // Copies the group's font after it was made bold; taken earlier, the copy would be regular.
  rbtTodosServico.Font(gpbServico.Font());
  rbtTodosServico.Checked(true);
  rbtTodosServico.TabStop(true);
  rbtTodosServico.TabOrder(0);

  rbtListaServico.Caption("Lista");
  rbtListaServico.Font(gpbServico.Font());
  rbtListaServico.TabOrder(1);

  btpServico.Hint("Pesquisar");
  btpServico.Associate(&rbtListaServico);
  btpServico.DataSource(&dtsServico__);
  btpServico.Enabled(false);
}

void TfrmMapaEnteParen::describe_diet_group() {
  gpbDieta.Caption("Dieta");
  gpbDieta.TabOrder(2);
  gpbDieta.Font(bold(gpbDieta.Font()));

  rbtTodosDieta.Caption("Todos");
  rbtTodosDieta.Font(gpbDieta.Font());
  rbtTodosDieta.Checked(true);
  rbtTodosDieta.TabStop(true);
  rbtTodosDieta.TabOrder(0);

  rbtListaDieta.Caption("Lista");
  rbtListaDieta.Font(gpbDieta.Font());
  rbtListaDieta.TabOrder(1);

  btpDieta.Hint("Pesquisar");
  btpDieta.Associate(&rbtListaDieta);
  btpDieta.DataSource(&dtsDieta__);
  // Disabled for the same reason as the service button, and enabled later by rbtListaDietaClick.
  btpDieta.Enabled(false);
}

void TfrmMapaEnteParen::describe_period_group() {
  gpbPeriodo.Caption("Período");
  gpbPeriodo.TabOrder(3);
  gpbPeriodo.Font(bold(gpbPeriodo.Font()));
  Label1.Caption("de");
  Label1.Font(gpbPeriodo.Font());
  Label2.Caption("até");
  Label2.Font(gpbPeriodo.Font());

  // The form's own font stays regular, so it is used to undo the bold that the fields would
  // otherwise take from their group.
  const vcl::TFont regular = Font();
  for (host::TDateEditPlus* field : {&depIni, &depFin}) {
    field->SaveTime(false);
    field->ValidDateColor(vcl::TColor::clBlue);
    field->NomeSemana({"Domingo", "Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado"});
    field->Color(vcl::TColor::clInfoBk);
    field->Font(regular);
  }
  depIni.TabOrder(0);
  depFin.TabOrder(1);
}

void TfrmMapaEnteParen::describe_time_group() {
  grbHorario.Caption("Horário de Administração");
  grbHorario.TabOrder(4);
  grbHorario.Font(bold(grbHorario.Font()));
  Label3.Caption("de");
  Label3.Font(grbHorario.Font());
  Label4.Caption("até");
  Label4.Font(grbHorario.Font());

  const vcl::TFont regular = Font();
  for (vcl::TMaskEdit* field : {&medHoraIni, &medHoraFim}) {
    field->EditMask(kTimeMask);
    // Five counts the colon on screen, although the text read back has at most four characters.
    field->MaxLength(5);
    field->Font(regular);
  }
  medHoraIni.TabOrder(0);
  medHoraFim.TabOrder(1);
}

void TfrmMapaEnteParen::wire_handlers() {
  OnCreate = [this](vcl::TObject* s) { FormCreate(s); };
  OnActivate = [this](vcl::TObject* s) { FormActivate(s); };
  // The action goes by reference so that what FormClose chooses reaches the caller.
  OnClose = [this](vcl::TObject* s, vcl::TCloseAction& a) { FormClose(s, a); };
  sbtPrint.OnClick = [this](vcl::TObject* s) { sbtPrintClick(s); };
  sbtPreview.OnClick = [this](vcl::TObject* s) { sbtPreviewClick(s); };
  sbtSalvarComo.OnClick = [this](vcl::TObject* s) { sbtSalvarComoClick(s); };
  sbtReportEdit.OnClick = [this](vcl::TObject* s) { sbtReportEditClick(s); };
  rpddPadrao.BeforeGetQueryParams = [this](host::db::TParams& p, bool& h) { rpddPadraoBeforeGetQueryParams(p, h); };

  // Hung on the panel rather than on medFilial, so moving from the code to its search button does
  // not validate a half-typed code. A failed validation puts the focus back on the code when it is
  // enabled, and rethrows.
  Panel1.OnExit = [this](vcl::TObject* s) { Panel1Exit(s); };
  // A change of the code clears the name, so code that fills both must write the code first, as
  // btpFilialAfterPesq does.
  medFilial.OnChange = [this](vcl::TObject* s) { medFilialChange(s); };
  btpFilial.OnAfterPesq = [this](vcl::TObject* s, host::db::TDataSet& d) { btpFilialAfterPesq(s, d); };
  rbtTodosServico.OnClick = [this](vcl::TObject* s) { rbtListaServicoClick(s); };
  rbtListaServico.OnClick = [this](vcl::TObject* s) { rbtListaServicoClick(s); };
  btpServico.OnClick = [this](vcl::TObject* s) { btpServicoClick(s); };
  rbtTodosDieta.OnClick = [this](vcl::TObject* s) { rbtListaDietaClick(s); };
  rbtListaDieta.OnClick = [this](vcl::TObject* s) { rbtListaDietaClick(s); };
  btpDieta.OnClick = [this](vcl::TObject* s) { btpDietaClick(s); };
  depIni.OnExit = [this](vcl::TObject* s) { depIniExit(s); };
  depFin.OnExit = [this](vcl::TObject* s) { depFinExit(s); };
  // The output checks run this same exit handling again before a report, so it must give the same
  // result on a text it has already normalised.
  medHoraIni.OnExit = [this](vcl::TObject* s) { medHoraIniExit(s); };
  medHoraFim.OnExit = [this](vcl::TObject* s) { medHoraFimExit(s); };
  // Binds the branch at the moment of opening, so the list follows the code now on screen. The
  // branch and diet queries take no parameter and need no such handler.
  qryServico.BeforeOpen = [this](host::db::TDataSet& d) { qryServicoBeforeOpen(d); };
  // bind_report_parameters ends by opening this query without setting its parameter, and relies on
  // this handler for the branch code.
  qryAuxFilial.BeforeOpen = [this](host::db::TDataSet& d) { qryAuxFilialBeforeOpen(d); };

  // The function reads the member at each call; capturing the text here would freeze the value it
  // had during construction.
  ExposeValue("stListaServico", [this] { return stListaServico; });
  ExposeValue("stListaDieta", [this] { return stListaDieta; });
}

}  // namespace Cli_Vmq35000
