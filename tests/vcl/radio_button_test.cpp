/*
 * Checks that radio buttons exclude each other within one parent and that OnClick runs for the
 * button that becomes checked, whether through Click or Checked(true). The fixture builds two
 * groups with the first button of each checked, and the click handlers append the sender's name to
 * a shared log.
 */
#include <gtest/gtest.h>

#include "test_support.h"

namespace vcl {
namespace {

class RadioTest : public testing_support::FormTest {
 protected:
  void SetUp() override {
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
    // Checking the first buttons has just run their handlers; without this each test would start
    // with two names in the log.
    log.clear();
  }
  void count_clicks(TRadioButton& radio) {
    radio.OnClick = [this](TObject* sender) { log.push_back(dynamic_cast<TComponent*>(sender)->Name()); };
  }
  // Lists the states in creation order, so a whole group is compared at once: {true, false, false}
  // means only the first is checked.
  static std::vector<bool> states(const std::vector<TRadioButton*>& radios) {
    std::vector<bool> checked;
    for (const TRadioButton* radio : radios) checked.push_back(radio->Checked());
    return checked;
  }
  std::vector<TRadioButton*> services;
  std::vector<TRadioButton*> diets;
};

TEST_F(RadioTest, CheckingOneUnchecksItsSiblingsOnly) {
  services[1]->Click();
  EXPECT_EQ(states(services), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(states(diets), (std::vector<bool>{true, false}));  // another parent, another group
  EXPECT_EQ(log, (std::vector<std::string>{"rbtListaServico"}));

  diets[1]->Checked(true);
  EXPECT_EQ(states(services), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(states(diets), (std::vector<bool>{false, true}));
  EXPECT_EQ(log, (std::vector<std::string>{"rbtListaServico", "rbtListaDieta"}));
}

TEST_F(RadioTest, OnClickRunsOnlyWhenAButtonBecomesChecked) {
  services[0]->Click();           // already checked
  services[0]->Checked(true);     // the state it has
  services[1]->Checked(false);    // already unchecked
  EXPECT_TRUE(log.empty());

  services[0]->Checked(false);    // unchecking: no click, nobody else checked
  EXPECT_EQ(states(services), (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(log.empty());

  services[2]->Click();
  EXPECT_EQ(log, (std::vector<std::string>{"rbtOutroServico"}));
}

TEST_F(RadioTest, AnUnusableButtonIgnoresClicks) {
  services[1]->Enabled(false);
  services[1]->Click();
  // The second button is off by its own flag, the third only through its parent; neither click may
  // uncheck the first.
  services[1]->Parent()->Enabled(false);
  services[2]->Click();
  EXPECT_EQ(states(services), (std::vector<bool>{true, false, false}));
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace vcl
