/*
 * Checks how radio buttons that share a parent act as one group: which is checked, which is a tab
 * stop and when OnClick runs. Two group boxes on one form give two groups, so a change in one can
 * be compared with the untouched other. Each button's OnClick writes its name to the log inherited
 * from FormTest, which the tests on clicks compare with what they expect.
 */
#include <gtest/gtest.h>

#include "test_support.h"

namespace vcl {
namespace {

class RadioTest : public testing_support::FormTest {
 protected:
  void SetUp() override {
    // The base makes the form that the group boxes below are added to, so it runs first.
    FormTest::SetUp();
    auto& first = add<TGroupBox>("gpbServico", *form);
    auto& second = add<TGroupBox>("gpbDieta", *form);
    for (const char* name : {"rbtTodosServico", "rbtListaServico", "rbtOutroServico"}) {
      services.push_back(&add<TRadioButton>(name, first));
    }
    for (const char* name : {"rbtTodosDieta", "rbtListaDieta"}) diets.push_back(&add<TRadioButton>(name, second));
    for (TRadioButton* radio : services) count_clicks(*radio);
    for (TRadioButton* radio : diets) count_clicks(*radio);
    services[0]->Checked(true);
    diets[0]->Checked(true);
    // Checking a button from code runs its OnClick too, so the two starting choices have filled
    // the log; each test starts from an empty one.
    log.clear();
  }
  void count_clicks(TRadioButton& radio) {
    radio.OnClick = [this](TObject* sender) { log.push_back(dynamic_cast<TComponent*>(sender)->Name()); };
  }
  static std::vector<bool> states(const std::vector<TRadioButton*>& radios) {
    std::vector<bool> checked;
    for (const TRadioButton* radio : radios) checked.push_back(radio->Checked());
    return checked;
  }
  static std::vector<bool> tab_stops(const std::vector<TRadioButton*>& radios) {
    std::vector<bool> stops;
    for (const TRadioButton* radio : radios) stops.push_back(radio->TabStop());
    return stops;
  }
  std::vector<TRadioButton*> services;
  std::vector<TRadioButton*> diets;
};

// Tab enters a group on its choice; the arrows move within it.
TEST_F(RadioTest, OnlyTheCheckedButtonOfAGroupIsATabStop) {
  EXPECT_EQ(tab_stops(services), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(tab_stops(diets), (std::vector<bool>{true, false}));
  services[1]->Click();
  EXPECT_EQ(tab_stops(services), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(tab_stops(diets), (std::vector<bool>{true, false}));
  // Checking from code moves the tab stop just as a click does.
  services[2]->Checked(true);
  EXPECT_EQ(tab_stops(services), (std::vector<bool>{false, false, true}));
  // The first focus of a form is the checked choice, never its sibling.
  form->SelectFirst();
  EXPECT_EQ(form->ActiveControl(), services[2]);
}

TEST_F(RadioTest, CheckingOneUnchecksItsSiblingsOnly) {
  services[1]->Click();
  EXPECT_EQ(states(services), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(states(diets), (std::vector<bool>{true, false}));  // another parent, another group
  // The sibling that lost its check, rbtTodosServico, logs nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"rbtListaServico"}));

  diets[1]->Checked(true);
  EXPECT_EQ(states(services), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(states(diets), (std::vector<bool>{false, true}));
  EXPECT_EQ(log, (std::vector<std::string>{"rbtListaServico", "rbtListaDieta"}));
}

TEST_F(RadioTest, OnClickRunsOnlyWhenAButtonBecomesChecked) {
  services[0]->Click();         // already checked
  services[0]->Checked(true);   // the state it has
  services[1]->Checked(false);  // already unchecked
  EXPECT_TRUE(log.empty());

  services[0]->Checked(false);  // unchecking: no click, nobody else checked
  EXPECT_EQ(states(services), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(log.empty());

  // From a group with nothing checked, a click still counts as becoming checked.
  services[2]->Click();
  EXPECT_EQ(log, (std::vector<std::string>{"rbtOutroServico"}));
}

TEST_F(RadioTest, AnUnusableButtonIgnoresClicks) {
  services[1]->Enabled(false);
  services[1]->Click();
  // services[2] stays enabled itself; disabling the group box is what makes its click count for
  // nothing, so the starting choice remains.
  services[1]->Parent()->Enabled(false);
  services[2]->Click();
  EXPECT_EQ(states(services), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace vcl
