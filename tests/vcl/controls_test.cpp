/*
 * Drives edits, a combo box, a panel and a speed button directly from code, with no form, and
 * reads back their text, index, tab order or event counts. The handlers are lambdas that capture
 * the test's local variables by reference. The last test checks how colours are written as text.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "test_support.h"

namespace vcl {
namespace {

TEST(CustomEdit, ChangeRunsOnlyWhenTheTextChanges) {
  TEdit edit(nullptr, "edtFilial");
  std::vector<std::string> seen;
  // The handler reads the edit itself, so the list also shows that the text is already the new one
  // when OnChange runs.
  edit.OnChange = [&](TObject*) { seen.push_back(edit.Text()); };
  edit.Text("Matriz");
  edit.Text("Matriz");
  edit.Text("");
  EXPECT_EQ(seen, (std::vector<std::string>{"Matriz", ""}));
}

TEST(CustomEdit, TypingStopsAtMaxLengthButProgramTextDoesNot) {
  TEdit edit(nullptr, "edtCodigo");
  edit.MaxLength(4);
  edit.TypeText("ABCDEF");
  EXPECT_EQ(edit.Text(), "ABCD");
  edit.Text("ABCDEF");
  EXPECT_EQ(edit.Text(), "ABCDEF");
  edit.ReadOnly(true);
  edit.TypeText("x");
  EXPECT_EQ(edit.Text(), "ABCDEF");
}

TEST(ComboBox, SelectionByIndexAndByText) {
  TComboBox combo(nullptr, "cbxSaida");
  int changes = 0;
  combo.OnChange = [&](TObject*) { ++changes; };
  combo.Items({"PDF", "XLSX", "CSV"});
  EXPECT_EQ(combo.Text(), "");
  combo.ItemIndex(1);
  combo.ItemIndex(1);
  EXPECT_EQ(combo.Text(), "XLSX");
  combo.Text("CSV");
  EXPECT_EQ(combo.ItemIndex(), 2);
  combo.Text("HTML");
  EXPECT_EQ(combo.ItemIndex(), -1);
  // The changes are to "XLSX", to "CSV" and to no selection; filling the list and repeating index
  // 1 add nothing.
  EXPECT_EQ(changes, 3);
  EXPECT_THROW(combo.ItemIndex(3), std::out_of_range);
  combo.ItemIndex(2);
  combo.Items({"PDF"});  // the selected item is gone
  EXPECT_EQ(combo.ItemIndex(), -1);
  // The refused index 3 adds nothing; selecting 2 is the fourth change, losing it with the new
  // list the fifth.
  EXPECT_EQ(changes, 5);
}

TEST(WinControl, TabListPutsStoredPositionsFirst) {
  TPanel panel(nullptr, "pnl");
  TEdit a(nullptr, "a"), b(nullptr, "b"), c(nullptr, "c"), d(nullptr, "d");
  TLabel label(nullptr, "lbl");
  for (TControl* control : std::initializer_list<TControl*>{&a, &label, &b, &c, &d}) control->Parent(&panel);
  c.TabOrder(0);
  a.TabOrder(1);
  // c and a hold positions 0 and 1; b and d, given none, follow in the order they joined the
  // panel, and the label takes no place.
  EXPECT_EQ(panel.TabList(), (std::vector<TWinControl*>{&c, &a, &b, &d}));
  for (TControl* control : std::initializer_list<TControl*>{&a, &label, &b, &c, &d}) control->Parent(nullptr);
}

TEST(Control, ClickRunsOnlyWhenUsable) {
  TPanel panel(nullptr, "pnl");
  TSpeedButton button(nullptr, "sbtPrint");
  button.Parent(&panel);
  int clicks = 0;
  button.OnClick = [&](TObject*) { ++clicks; };
  button.Click();
  panel.Enabled(false);
  button.Click();
  // The button's own Enabled is not touched: the disabled panel is enough to drop the second
  // click.
  EXPECT_EQ(clicks, 1);
  button.Parent(nullptr);
}

TEST(Graphics, ColourNames) {
  const std::pair<TColor, const char*> cases[] = {
      {TColor::clDefault, "clDefault"},
      {TColor::clBtnFace, "clBtnFace"},
      {TColor::clInfoBk, "clInfoBk"},
      {TColor::clWindow, "clWindow"},
      {TColor::clBlue, "clBlue"},
      {TColor::clBlack, "clBlack"},
      {static_cast<TColor>(0x00123456), "$00123456"},
  };
  for (const auto& [color, name] : cases) EXPECT_EQ(ColorToString(color), name);
}

}  // namespace
}  // namespace vcl
