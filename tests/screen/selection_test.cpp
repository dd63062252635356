// Branch, service and diet selection, and the life of the screen.
#include <gtest/gtest.h>

#include "screen_fixture.h"

namespace screen_test {
namespace {

// One cell per row, in row order. at() throws when a row has no cell at that index, so a wrong
// column fails the test.
std::vector<std::string> column(const vcl::SearchRequest& request, std::size_t index) {
  std::vector<std::string> values;
  for (const auto row : request.rows) values.emplace_back(row.at(index));
  return values;
}

TEST_F(ScreenTest, BranchDefaultsFromTheSession) {
  EXPECT_EQ(screen().medFilial.Text(), "0001");
  EXPECT_EQ(screen().edtFilial.Text(), "Hospital Central");
  EXPECT_TRUE(screen().lblFilial.Enabled());
  EXPECT_TRUE(screen().medFilial.Enabled());
  EXPECT_TRUE(screen().btpFilial.Enabled());
  EXPECT_FALSE(screen().edtFilial.Enabled());
}

TEST_F(ScreenTest, BoundToTheSessionBranchLocksThePanel) {
  // SetUp has opened a screen for the default session. It has to go first, because opening again
  // while it lives brings the same one back instead of building one for the new session.
  close();
  start({.branch = "0002", .branch_name = "Unidade Norte", .bound_to_branch = true});
  auto& s = screen();
  EXPECT_EQ(s.medFilial.Text(), "0002");
  EXPECT_FALSE(s.lblFilial.Enabled());
  EXPECT_FALSE(s.medFilial.Enabled());
  EXPECT_FALSE(s.btpFilial.Enabled());
  EXPECT_FALSE(s.medFilial.CanFocus());
  EXPECT_TRUE(focus(s.depIni));
  EXPECT_TRUE(front.messages.empty());
}

// Leaving the panel pads 2 to 0002 and then looks the code up. When the lookup fails, the focus
// stays in medFilial with the padded 0009 and an empty name.
TEST_F(ScreenTest, LeavingThePanelAdjustsAndValidatesTheCode) {
  auto& s = screen();
  ASSERT_TRUE(type(s.medFilial, "2"));
  EXPECT_EQ(s.edtFilial.Text(), "");  // the name follows the code
  EXPECT_TRUE(focus(s.depIni));
  EXPECT_EQ(s.medFilial.Text(), "0002");
  EXPECT_EQ(s.edtFilial.Text(), "Unidade Norte");

  ASSERT_TRUE(type(s.medFilial, "9"));
  EXPECT_FALSE(focus(s.depIni));
  EXPECT_EQ(last_message(), "Filial '0009' não cadastrada.");
  EXPECT_EQ(focused_name(), "medFilial");
  EXPECT_EQ(s.medFilial.Text(), "0009");
  EXPECT_EQ(s.edtFilial.Text(), "");
}

// Typing clears the name even when the new code equals the old one.
TEST_F(ScreenTest, RetypingTheSameCodeStillEmptiesTheName) {
  auto& s = screen();
  ASSERT_EQ(s.edtFilial.Text(), "Hospital Central");
  ASSERT_TRUE(type(s.medFilial, "0001"));
  EXPECT_EQ(s.edtFilial.Text(), "");
  EXPECT_TRUE(focus(s.depIni));  // the leave validation names it again
  EXPECT_EQ(s.edtFilial.Text(), "Hospital Central");
}

TEST_F(ScreenTest, MovingInsideThePanelDoesNotValidate) {
  auto& s = screen();
  ASSERT_TRUE(type(s.medFilial, "9"));
  // An empty pick means the search was cancelled. The 9 stays unpadded and unchecked because
  // btpFilial sits on the same panel; leaving the panel would turn it into 0009 and refuse it.
  front.picks.push_back(std::nullopt);
  EXPECT_TRUE(click(s.btpFilial));  // the search button: no validation
  EXPECT_EQ(s.medFilial.Text(), "9");
  EXPECT_TRUE(front.messages.empty());
}

TEST_F(ScreenTest, AnOperatorWithoutTheRightIsRefusedOnLeave) {
  close();
  start({.operator_code = "NUTRI"});
  // Branch 0003 exists, so the refusal comes from the operator's right and not from an unknown
  // code. The focus stays in the field as it does for that other error.
  ASSERT_TRUE(type(screen().medFilial, "0003"));
  EXPECT_FALSE(focus(screen().depIni));
  EXPECT_EQ(last_message(), "O operador 'NUTRI' não tem acesso à filial '0003'.");
  EXPECT_EQ(focused_name(), "medFilial");
}

TEST_F(ScreenTest, ABranchPickShowsTheNameAtOnce) {
  auto& s = screen();
  front.picks.push_back(2);  // the third branch in database order
  ASSERT_TRUE(click(s.btpFilial));
  ASSERT_EQ(front.searches.size(), 1U);
  EXPECT_EQ(front.searches[0].title, "Filial");
  EXPECT_EQ(front.searches[0].empty_text, "Não há filial cadastrada.");
  // qryFilial has no ORDER BY, so 0003 before 0002 is simply the order the database returns. Row
  // 2, counted from 0, is therefore 0002.
  EXPECT_EQ(column(front.searches[0], 0), (std::vector<std::string>{"0001", "0003", "0002", "A001"}));
  EXPECT_EQ(s.medFilial.Text(), "0002");
  EXPECT_EQ(s.edtFilial.Text(), "Unidade Norte");
}

TEST_F(ScreenTest, ModeSwitchEmptiesTheListAndGatesTheSearch) {
  auto& s = screen();
  ASSERT_TRUE(click(s.rbtListaServico));
  EXPECT_TRUE(s.btpServico.Enabled());
  front.choices.push_back(std::vector<std::string>{"UTI01"});
  ASSERT_TRUE(click(s.btpServico));
  EXPECT_EQ(s.ListaServico(), "'UTI01'");

  ASSERT_TRUE(click(s.rbtListaServico));  // already checked: nothing changes
  EXPECT_EQ(s.ListaServico(), "'UTI01'");
  ASSERT_TRUE(click(s.rbtTodosServico));
  EXPECT_FALSE(s.btpServico.Enabled());
  EXPECT_EQ(s.ListaServico(), "");
  ASSERT_TRUE(click(s.rbtListaServico));
  EXPECT_EQ(s.ListaServico(), "");
  EXPECT_TRUE(s.rbtTodosDieta.Checked());  // the groups are independent
}

TEST_F(ScreenTest, ServiceSearchListsTheBranchServicesOnly) {
  auto& s = screen();
  ASSERT_TRUE(click(s.rbtListaServico));
  front.choices.push_back(std::nullopt);  // cancelled: the list stays
  ASSERT_TRUE(click(s.btpServico));
  ASSERT_EQ(front.searches.size(), 1U);
  const auto& search = front.searches[0];
  EXPECT_EQ(search.title, "Serviço");
  EXPECT_EQ(search.empty_text, "Não há serviço cadastrado.");
  EXPECT_EQ(column(search, 0), (std::vector<std::string>{"CIR01", "CLM01", "NEO01", "ONC01", "UTI01", "UTI02"}));
  EXPECT_EQ(s.ListaServico(), "");

  // A new branch takes effect at the next search; the earlier list stays.
  front.choices.push_back(std::vector<std::string>{"NEO01"});
  ASSERT_TRUE(click(s.btpServico));
  // The branch changes the rows offered, not the codes already chosen. NEO01 stays in the list
  // although A001 does not offer it, and nothing is preselected because no row carries that code.
  s.medFilial.Text("A001");
  front.choices.push_back(std::nullopt);
  ASSERT_TRUE(click(s.btpServico));
  EXPECT_EQ(column(front.searches.back(), 0), std::vector<std::string>{"CLMA1"});
  EXPECT_EQ(s.ListaServico(), "'NEO01'");
  EXPECT_EQ(front.searches.back().preselected, std::vector<int>{});

  // An empty code gives a search without rows, not an error.
  s.medFilial.Text("");
  front.choices.push_back(std::nullopt);
  ASSERT_TRUE(click(s.btpServico));
  EXPECT_TRUE(front.searches.back().rows.empty());
}

TEST_F(ScreenTest, DietSearchIsTheSameForEveryBranch) {
  auto& s = screen();
  ASSERT_TRUE(click(s.rbtListaDieta));
  std::vector<std::vector<std::string>> lists;
  for (const char* branch : {"0001", "0003", ""}) {
    s.medFilial.Text(branch);
    // The same two codes are picked in each round, so the last search starts with the list of the
    // round before: EP01 is row 4 and NP02 row 8, counted from 0.
    front.choices.push_back(std::vector<std::string>{"EP01", "NP02"});
    ASSERT_TRUE(click(s.btpDieta));
    lists.push_back(column(front.searches.back(), 0));
  }
  const std::vector<std::string> expected{"ED01", "EF01", "EH01", "EO01", "EP01",
                                          "EP02", "ER01", "NP01", "NP02", "NP03"};
  for (const auto& list : lists) EXPECT_EQ(list, expected);
  EXPECT_EQ(front.searches.back().title, "Dieta");
  EXPECT_EQ(front.searches.back().empty_text, "Não há dieta cadastrada.");
  EXPECT_EQ(s.ListaDieta(), "'EP01','NP02'");
  // The incoming list comes marked.
  EXPECT_EQ(front.searches.back().preselected, (std::vector<int>{4, 8}));
}

TEST_F(ScreenTest, QuotesAndSqlInABranchCodeAreData) {
  auto& s = screen();
  ASSERT_TRUE(click(s.rbtListaServico));
  // Set by a program past the mask, with the focus already off the panel.
  s.medFilial.EditMask("");
  // The whole text is bound as one value of P_CDFILIAL. Pasted into the statement, its OR would
  // hold for every branch; as a value it equals no branch code and the search comes back empty.
  s.medFilial.Text("0001' OR '1'='1");
  front.choices.push_back(std::nullopt);
  ASSERT_TRUE(click(s.btpServico));
  EXPECT_TRUE(front.searches.back().rows.empty());
}

TEST_F(ScreenTest, OneScreenAtATime) {
  EXPECT_TRUE(Cli_Vmq35000::boStCriado);
  EXPECT_FALSE(Cli_Vmq35000::boPrimVez);
  auto* first = &screen();
  const int forms = static_cast<int>(vcl::Application().Forms().size());
  ASSERT_TRUE(click(screen().rbtListaServico));
  front.choices.push_back(std::vector<std::string>{"UTI01"});
  ASSERT_TRUE(click(screen().btpServico));
  ASSERT_TRUE(type(screen().medHoraIni, "0830"));
  screen().WindowState(vcl::TWindowState::wsMinimized);

  // The second opening must return the same object with its list and time, and bring the window
  // back to wsNormal, from minimized here and from maximized below.
  open();
  EXPECT_EQ(&screen(), first);
  EXPECT_EQ(static_cast<int>(vcl::Application().Forms().size()), forms);
  EXPECT_EQ(screen().WindowState(), vcl::TWindowState::wsNormal);
  EXPECT_EQ(screen().ListaServico(), "'UTI01'");
  EXPECT_EQ(screen().medHoraIni.Text(), "0830");

  screen().WindowState(vcl::TWindowState::wsMaximized);
  open();
  EXPECT_EQ(screen().WindowState(), vcl::TWindowState::wsNormal);
}

TEST_F(ScreenTest, LaterActivationsKeepTheUsersBranch) {
  ASSERT_TRUE(type(screen().medFilial, "0002"));
  // Losing and regaining activation runs the activation again. The session branch 0001 is filled
  // in the first time but not now, so 0002 survives; RefreshCount() shows that the later
  // activation did take place.
  vcl::Application().Activate(nullptr);
  vcl::Application().Activate(&screen());
  EXPECT_EQ(screen().medFilial.Text(), "0002");
  EXPECT_GE(screen().RefreshCount(), 2);
}

// Closing resets boStCriado, and the next opening builds a new screen from the session: the branch
// is 0001 again and no earlier choice carries over.
TEST_F(ScreenTest, CloseThenOpenGivesAFreshScreen) {
  ASSERT_TRUE(click(screen().rbtListaDieta));
  ASSERT_TRUE(type(screen().medFilial, "0002"));
  close();
  EXPECT_FALSE(Cli_Vmq35000::boStCriado);
  open();
  EXPECT_TRUE(Cli_Vmq35000::boStCriado);
  EXPECT_TRUE(screen().rbtTodosDieta.Checked());
  EXPECT_FALSE(screen().btpDieta.Enabled());
  EXPECT_EQ(screen().ListaDieta(), "");
  EXPECT_EQ(screen().medFilial.Text(), "0001");
  EXPECT_EQ(screen().medHoraIni.Text(), "");
}

}  // namespace
}  // namespace screen_test
