// The screen as built: controls, catalogue, lookup statements and fields.
#include <gtest/gtest.h>

#include "screen_fixture.h"

namespace screen_test {
namespace {

using vcl::TColor;

// One expected control. The name is the key for FindComponent and the parent is matched by its own
// name, so a row pins the place in the control tree as well as the look.
struct ControlRow {
  const char* name;
  const char* class_name;
  const char* parent;
  // Left, top, width and height, not right and bottom: Label2 has {6, 48, 19, 13}, whose last
  // value lies below its top. Positions count from the parent, so rbtTodosServico has top 20
  // inside a group box that itself starts at 88.
  vcl::TRect bounds;
  const char* text;
  bool enabled;
  int tab_order;  // -1: none stored (or not a window control)
  TColor color;
  bool bold;
};

// The state right after creation and the first activation (session branch
// 0001, not bound to it).
const ControlRow kControls[] = {
    {"Panel1", "TPanel", "panRelat", {-3, 30, 378, 36}, "", true, 1, TColor::clDefault, false},
    {"lblFilial", "TLabel", "Panel1", {8, 9, 27, 13}, "Filial", true, -1, TColor::clDefault, true},
    {"medFilial", "TMaskEdit", "Panel1", {57, 6, 56, 21}, "0001", true, 0, TColor::clInfoBk, false},
    {"btpFilial", "TBtnPesquisa", "Panel1", {118, 6, 21, 21}, "", true, -1, TColor::clDefault, false},
    {"edtFilial", "TEdit", "Panel1", {146, 6, 216, 21}, "Hospital Central", false, 2, TColor::clBtnFace, false},
    {"gpbServico", "TGroupBox", "grbDadosRel", {5, 88, 110, 75}, "Serviço", true, 1, TColor::clDefault, true},
    {"rbtTodosServico", "TRadioButton", "gpbServico", {8, 20, 99, 17}, "Todos", true, 0, TColor::clDefault, true},
    {"rbtListaServico", "TRadioButton", "gpbServico", {8, 46, 66, 17}, "Lista", true, 1, TColor::clDefault, true},
    {"btpServico", "TBtnPesquisa", "gpbServico", {75, 43, 21, 21}, "", false, -1, TColor::clDefault, false},
    {"gpbDieta", "TGroupBox", "grbDadosRel", {119, 88, 110, 75}, "Dieta", true, 2, TColor::clDefault, true},
    {"rbtTodosDieta", "TRadioButton", "gpbDieta", {8, 20, 88, 17}, "Todos", true, 0, TColor::clDefault, true},
    {"rbtListaDieta", "TRadioButton", "gpbDieta", {8, 46, 66, 17}, "Lista", true, 1, TColor::clDefault, true},
    {"btpDieta", "TBtnPesquisa", "gpbDieta", {75, 43, 21, 21}, "", false, -1, TColor::clDefault, false},
    {"gpbPeriodo", "TGroupBox", "grbDadosRel", {233, 88, 135, 75}, "Período", true, 3, TColor::clDefault, true},
    {"Label1", "TLabel", "gpbPeriodo", {6, 23, 15, 13}, "de", true, -1, TColor::clDefault, true},
    {"Label2", "TLabel", "gpbPeriodo", {6, 48, 19, 13}, "até", true, -1, TColor::clDefault, true},
    {"depIni", "TDateEditPlus", "gpbPeriodo", {28, 20, 100, 21}, "", true, 0, TColor::clInfoBk, false},
    {"depFin", "TDateEditPlus", "gpbPeriodo", {28, 45, 100, 21}, "", true, 1, TColor::clInfoBk, false},
    {"grbHorario",
     "TGroupBox",
     "grbDadosRel",
     {5, 164, 363, 46},
     "Horário de Administração",
     true,
     4,
     TColor::clDefault,
     true},
    {"Label3", "TLabel", "grbHorario", {9, 21, 15, 13}, "de", true, -1, TColor::clDefault, true},
    {"Label4", "TLabel", "grbHorario", {96, 21, 19, 13}, "até", true, -1, TColor::clDefault, true},
    {"medHoraIni", "TMaskEdit", "grbHorario", {29, 18, 40, 21}, "", true, 0, TColor::clDefault, false},
    {"medHoraFim", "TMaskEdit", "grbHorario", {119, 18, 40, 21}, "", true, 1, TColor::clDefault, false},
};

// Looks each row up by name. The ASSERT lines guard pointers that the following lines dereference,
// so a failure there ends the whole test and leaves later rows unchecked. The EXPECT lines go on,
// so one run reports every differing property of a control.
TEST_F(ScreenTest, EveryControlHasItsInitialState) {
  for (const auto& row : kControls) {
    SCOPED_TRACE(row.name);
    auto* component = screen().FindComponent(row.name);
    ASSERT_NE(component, nullptr);
    // The lookup yields a component, while bounds, text and colour belong to controls. A name held
    // by some other kind of component ends the test here.
    auto* control = dynamic_cast<vcl::TControl*>(component);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->ClassName(), row.class_name);
    ASSERT_NE(control->Parent(), nullptr);
    EXPECT_EQ(control->Parent()->Name(), row.parent);
    EXPECT_EQ(control->Bounds(), row.bounds);
    EXPECT_EQ(control->Text(), row.text);
    EXPECT_EQ(control->Enabled(), row.enabled);
    EXPECT_EQ(control->Color(), row.color);
    EXPECT_EQ(control->Font().Bold, row.bold);
    // Tab order exists only on window controls. For the others, such as the labels, the -1 in the
    // row is never compared.
    if (auto* win = dynamic_cast<vcl::TWinControl*>(control)) {
      EXPECT_EQ(win->TabOrder(), row.tab_order);
    }
  }
}

TEST_F(ScreenTest, WindowAndInheritedLabels) {
  EXPECT_EQ(screen().Caption(), "Mapa de Enteral/Parenteral");
  EXPECT_EQ(screen().FormStyle(), vcl::TFormStyle::fsMDIChild);
  EXPECT_EQ(screen().BorderStyle(), vcl::TFormBorderStyle::bsSizeable);
  // The extra parentheses keep the commas inside the braces from being read as separators between
  // macro arguments.
  EXPECT_EQ(screen().Bounds(), (vcl::TRect{224, 163, 381, 270}));
  EXPECT_EQ(screen().PixelsPerInch(), 96);
  EXPECT_TRUE(screen().Visible());
  EXPECT_EQ(screen().lblCodTela.Caption(), "VMQ35000");
  EXPECT_EQ(screen().lblCodTela.Width(), 49);
  EXPECT_EQ(screen().lblCodRel.Caption(), "VMQ350");
  EXPECT_EQ(screen().lblCodRel.Width(), 37);
  EXPECT_EQ(screen().grbDadosRel.Width(), 365);
  EXPECT_EQ(screen().grbDadosRel.Height(), 204);
  EXPECT_EQ(screen().panRelat.Width(), 369);
  // Panel1 ends exactly at this edge: its top of 30 plus its height of 36 gives 66, so a change to
  // one of these numbers affects the others.
  EXPECT_EQ(screen().panRelat.Height(), 66);
  EXPECT_EQ(screen().cbbReportNames.Width(), 295);
  EXPECT_EQ(screen().panMenu.Width(), 365);
  EXPECT_EQ(screen().bvlSeparator.Bounds().Top, 15);
  EXPECT_EQ(screen().bvlSeparator.Width(), 361);
  EXPECT_EQ(screen().bvlSeparator.Height(), 5);
}

TEST_F(ScreenTest, FreshFilterState) {
  EXPECT_TRUE(screen().rbtTodosServico.Checked());
  EXPECT_FALSE(screen().rbtListaServico.Checked());
  EXPECT_TRUE(screen().rbtTodosDieta.Checked());
  EXPECT_FALSE(screen().rbtListaDieta.Checked());
  EXPECT_EQ(screen().ListaServico(), "");
  EXPECT_EQ(screen().ListaDieta(), "");
  // The part after the first semicolon decides whether literals are stored in the text (0: they
  // are not), and the last part is the blank character. The leading > turns letters into capitals.
  EXPECT_EQ(screen().medFilial.EditMaskText(), ">aaaa;0; ");
  EXPECT_EQ(screen().medFilial.MaxLength(), 4);
  for (auto* field : {&screen().medHoraIni, &screen().medHoraFim}) {
    EXPECT_EQ(field->EditMaskText(), "99:99;0; ");
    // The colon takes one of the five places although it never reaches the text, so a full time
    // such as 0830 has four characters.
    EXPECT_EQ(field->MaxLength(), 5);
    EXPECT_EQ(field->Text(), "");
  }
  for (auto* field : {&screen().depIni, &screen().depFin}) {
    EXPECT_FALSE(field->SaveTime());
    EXPECT_EQ(field->ValidDateColor(), TColor::clBlue);
    // Compared by position, so the list has to begin with Sunday.
    EXPECT_EQ(field->NomeSemana(),
              (std::vector<std::string>{"Domingo", "Segunda", "Terça", "Quarta", "Quinta", "Sexta", "Sábado"}));
  }
  EXPECT_EQ(screen().btpFilial.Hint(), "Pesquisar");
  EXPECT_EQ(screen().btpFilial.Title(), "Filial");
  // Links are compared by address: the button has to point at this very member of the screen, not
  // at an equal object.
  EXPECT_EQ(screen().btpFilial.Associate(), &screen().medFilial);
  EXPECT_EQ(screen().btpFilial.DataSource(), &screen().dtsFilial);
  EXPECT_EQ(screen().btpFilial.EmptyError(), "Não há filial cadastrada.");
  EXPECT_EQ(screen().btpServico.Associate(), &screen().rbtListaServico);
  EXPECT_EQ(screen().btpServico.DataSource(), &screen().dtsServico__);
  EXPECT_EQ(screen().btpDieta.Associate(), &screen().rbtListaDieta);
  EXPECT_EQ(screen().btpDieta.DataSource(), &screen().dtsDieta__);
}

// The cases share one screen, so typing has to replace the earlier text: after AB1, the keys
// a1b2c3 give A1B2 and not AB1A.
TEST_F(ScreenTest, MasksShapeWhatIsTyped) {
  struct Case {
    vcl::TMaskEdit* field;
    const char* keys;
    const char* text;
  };
  // Characters the mask refuses are dropped without leaving a gap, so ab12 becomes 12, and input
  // past the last place is cut. Leading blanks survive, because they carry the position:
  // normalising reads "  45" as 00:45, whereas a lone 08 is read as an hour.
  const Case cases[] = {
      {&screen().medFilial, "ab1", "AB1"},     {&screen().medFilial, "a1b2c3", "A1B2"},
      {&screen().medFilial, "0-2", "02"},      {&screen().medHoraIni, "0830", "0830"},
      {&screen().medHoraIni, "08:30", "0830"}, {&screen().medHoraFim, "  45", "  45"},
      {&screen().medHoraFim, "08", "08"},      {&screen().medHoraFim, "ab12", "12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    c.field->TypeText(c.keys);
    EXPECT_EQ(c.field->Text(), c.text);
    EXPECT_EQ(c.field->Text().find(':'), std::string::npos);
  }
}

// The field has a tab order of 2, but it is disabled, and that alone must keep the focus out, even
// when it is asked for directly.
TEST_F(ScreenTest, EdtFilialNeverTakesTheFocus) {
  EXPECT_FALSE(screen().edtFilial.CanFocus());
  EXPECT_FALSE(focus(screen().edtFilial));
}

// A message key and its text. The screen stores the pair as one line with a bar between them.
struct CatalogueRow {
  const char* key;
  const char* text;
};
// The order matters, since the test compares line by line with the same index. A new message needs
// its row at the same position here as on the screen.
const CatalogueRow kCatalogue[] = {
    {"Arq_Rel_Err", "O arquivo contendo a definição do relatório de código '%s' não foi encontrado no diretório '%s'."},
    {"NovoCaption", "Título do relatório"},
    {"NovoPrompt", "Informe o título do relatório:"},
    {"Servico", "Serviço"},
    {"Servico_nc", "Não há serviço cadastrado."},
    {"Dieta", "Dieta"},
    {"Dieta_nc", "Não há dieta cadastrada."},
    {"Servico_inf", "Serviço deve ser informado."},
    {"Dieta_inf", "Dieta deve ser informada."},
    {"DtIni_Deve", "Data inicial deve ser informado."},
    {"DtFin_Deve", "Data final deve ser informada."},
    {"DtIni<DtFin", "Data inicial deve ser menor ou igual a data final."},
    {"Hora_Invalida", "'%s' hora inválida."},
    {"ValCons_Inv", "Valor inválido. A quantidade de horas deve estar no formato 'HH:MM'."},
    {"HoraIni_Inf", "Hora de administração inicial deve ser informada."},
    {"HoraFim_Inf", "Hora de administração final deve ser informada."},
};

TEST_F(ScreenTest, CatalogueAnswersEveryKeyInStoredOrder) {
  const auto& lines = screen().msgPadrao.Lines();
  // Has to stop the test on a mismatch, because the loop below indexes kCatalogue by the number of
  // stored lines.
  ASSERT_EQ(lines.size(), std::size(kCatalogue));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(kCatalogue[i].key);
    EXPECT_EQ(lines[i], std::string(kCatalogue[i].key) + "|" + kCatalogue[i].text);
    // The answer is the text without its key, and placeholders come back unfilled: Hora_Invalida
    // still contains its %s.
    EXPECT_EQ(screen().msgPadrao.Msg(kCatalogue[i].key), kCatalogue[i].text);
  }
}

using Lines = std::vector<std::string>;

// Every query holds its statement four times, once in SQL and once in each of the three database
// variants. A change to one of them has to be made in all four, or this test fails.
TEST_F(ScreenTest, LookupStatementsLineByLine) {
  struct Statement {
    host::db::TADOIBQuery* query;
    Lines lines;
    // True where SQL ends with an extra line holding a single space, which the three variants do
    // not have.
    bool space_line_in_sql;
  };
  const Statement statements[] = {
      {&screen().qryServico,
       {"SELECT", "   CDSERVFILI,", "   NMSERVICO", "FROM", "   SERVICO", "WHERE",
        "   (CDFILIAL     = :P_CDFILIAL) AND", "   (IDTIPOSERV   = 'D')         AND", "   (IDTPSERVHOSP = '1')",
        "ORDER BY", "   CDSERVFILI"},
       false},
      {&screen().qryDieta,
       {"SELECT", "   CDDIETPAD,", "   DSDIETPAD", "FROM", "   DIETPADR", "WHERE", "   IDFORMDIET = '2'", "ORDER BY",
        "   CDDIETPAD"},
       true},
      {&screen().qryFilial, {"SELECT", "   CDFILIAL,", "   NMFILIAL", "FROM", "   FILIAL"}, true},
      {&screen().qryAuxFilial,
       {"SELECT", "   CDFILIAL,", "   NMFILIAL", "FROM", "   FILIAL", "WHERE", "   CDFILIAL = :P_CDFILIAL"},
       true},
  };
  for (const auto& s : statements) {
    SCOPED_TRACE(s.query->Name);
    EXPECT_EQ(s.query->SQL_ORACLE.lines(), s.lines);
    EXPECT_EQ(s.query->SQL_MSSQL.lines(), s.lines);
    EXPECT_EQ(s.query->SQL_IB.lines(), s.lines);
    // A copy, because the rows are const and the variants have no extra line. For qryFilial the
    // five lines become six.
    Lines sql = s.lines;
    if (s.space_line_in_sql) sql.push_back(" ");
    EXPECT_EQ(s.query->SQL.lines(), sql);
    // Building the screen leaves no lookup open, although the branch name is already shown in
    // edtFilial.
    EXPECT_FALSE(s.query->Active());
    EXPECT_TRUE(s.query->ParamCheck);
    EXPECT_EQ(s.query->ADOLockType, host::db::TADOLockType::ltReadOnly);
    EXPECT_EQ(s.query->ADOCursorLocation, host::db::TCursorLocation::clUseClient);
    EXPECT_EQ(s.query->ADOCursorType, host::db::TCursorType::ctKeyset);
    EXPECT_EQ(s.query->ADOCacheSize, 1);
    EXPECT_EQ(s.query->ADOMaxRecords, 0);
    EXPECT_FALSE(s.query->ADOPrepared);
    EXPECT_FALSE(s.query->CachedUpdates);
    // Compared by address: all four queries must share the one connection of the general data
    // module rather than own one each.
    EXPECT_EQ(s.query->ADOConnection, &host::db::dtmDBGeral().adcGeral);
    EXPECT_EQ(s.query->DataBase, &host::db::dtmDBGeral().dtbGeral);
    EXPECT_EQ(s.query->Transaction, &host::db::dtmDBGeral().ibtGeral);
    ASSERT_NE(s.query->DataSource, nullptr);
    // The data source is attached to the inner query object, not to the TADOIBQuery that wraps it.
    EXPECT_EQ(s.query->DataSource->DataSet, &s.query->Query());
  }
  // The counts match the :P_CDFILIAL markers in the statements above: one each in qryServico and
  // qryAuxFilial, none in the other two.
  EXPECT_EQ(screen().qryServico.Params().Count(), 1);
  EXPECT_EQ(screen().qryServico.Params()[0].Name(), "P_CDFILIAL");
  // A text type keeps the leading zeros of codes such as 0001.
  EXPECT_EQ(screen().qryServico.Params()[0].DataType(), host::db::TFieldType::ftString);
  EXPECT_EQ(screen().qryAuxFilial.Params().Count(), 1);
  EXPECT_EQ(screen().qryDieta.Params().Count(), 0);
  EXPECT_EQ(screen().qryFilial.Params().Count(), 0);
}

TEST_F(ScreenTest, ResultFields) {
  struct FieldRow {
    host::db::TADOIBStringField* field;
    const char* column;
    // For the two qryAuxFilial fields this is the column name itself; the fields of the other
    // lookups have a readable title.
    const char* title;
    int size;
    // Independent of the size: the branch code holds 4 characters but is shown 6 wide, and the
    // diet description holds 50 but is shown 40 wide.
    int width;
    bool required;
    // Only the branch code of qryFilial has a mask, the same one as medFilial.
    const char* mask;
  };
  auto& s = screen();
  const FieldRow rows[] = {
      {&s.qryFilialCDFILIAL, "CDFILIAL", "Código", 4, 6, true, ">aaaa;0; "},
      {&s.qryFilialNMFILIAL, "NMFILIAL", "Nome", 30, 30, false, ""},
      {&s.qryServicoCDSERVFILI, "CDSERVFILI", "Código", 5, 5, true, ""},
      {&s.qryServicoNMSERVICO, "NMSERVICO", "Nome", 40, 40, false, ""},
      {&s.qryDietaCDDIETPAD, "CDDIETPAD", "Código", 4, 4, true, ""},
      {&s.qryDietaDSDIETPAD, "DSDIETPAD", "Descrição", 50, 40, false, ""},
      {&s.qryAuxFilialCDFILIAL, "CDFILIAL", "CDFILIAL", 4, 4, true, ""},
      {&s.qryAuxFilialNMFILIAL, "NMFILIAL", "NMFILIAL", 30, 30, false, ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.field->Name);
    EXPECT_EQ(r.field->FieldName, r.column);
    EXPECT_EQ(r.field->DisplayName(), r.title);
    EXPECT_EQ(r.field->Size, r.size);
    EXPECT_EQ(r.field->EffectiveDisplayWidth(), r.width);
    EXPECT_EQ(r.field->Required, r.required);
    EXPECT_EQ(r.field->EditMask, r.mask);
  }
}

// The branch parameter is taken from medFilial each time a query opens, so callers never set it
// themselves. The test changes the field between openings to show that no earlier code lingers.
TEST_F(ScreenTest, BeforeOpenBindsTheBranchOfThatMoment) {
  auto& s = screen();
  EXPECT_TRUE(type(s.medFilial, "0002"));
  s.qryAuxFilial.Open();
  // The field reads below need a current row, so the test stops here without one.
  ASSERT_EQ(s.qryAuxFilial.Query().RecordCount(), 1);
  EXPECT_EQ(s.qryAuxFilialNMFILIAL.AsString(), "Unidade Norte");
  EXPECT_EQ(s.qryAuxFilial.ParamByName("P_CDFILIAL").AsString(), "0002");

  // Written straight into the field instead of typed, and the next opening still has to pick it
  // up.
  s.medFilial.Text("0003");
  s.qryAuxFilial.Open();  // open again while open: the row of the new code
  EXPECT_EQ(s.qryAuxFilialCDFILIAL.AsString(), "0003");

  s.qryServico.Open();
  EXPECT_EQ(s.qryServico.ParamByName("P_CDFILIAL").AsString(), "0003");
  std::vector<std::string> codes;
  // Reads through the field object while the query moves, which also shows that the field follows
  // the current row.
  for (s.qryServico.Query().First(); !s.qryServico.Query().Eof(); s.qryServico.Query().Next())
    codes.push_back(s.qryServicoCDSERVFILI.AsString());
  // The sequence comes from the ORDER BY on CDSERVFILI in the statement.
  EXPECT_EQ(codes, (std::vector<std::string>{"CLMS1", "MATS1", "UTIS1"}));

  // An empty branch is not an error: the query opens and simply finds no row.
  s.medFilial.Text("");
  s.qryAuxFilial.Open();
  EXPECT_EQ(s.qryAuxFilial.Query().RecordCount(), 0);
}

}  // namespace
}  // namespace screen_test
