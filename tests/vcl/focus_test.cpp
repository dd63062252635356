/*
 * Drives focus moves on one small form and compares the enter and exit events they log with the
 * exact order expected. The fixture builds the control tree and hooks logging handlers to it; some
 * tests then replace a handler with one that throws or moves the focus itself. Moves made in
 * preparation write to the same log, so it is cleared just before the move under test. Refused
 * focus, observers and tab order are covered as well.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "host/vcl/mask_edit.h"
#include "test_support.h"

namespace vcl {
namespace {

using testing_support::FormTest;
using Log = std::vector<std::string>;

// form
//  +- Panel1: medA, medB
//  +- Group: Inner: edtC; edtD
//  +- edtE
class FocusTest : public FormTest {
 protected:
  void SetUp() override {
    FormTest::SetUp();
    panel = &add<TPanel>("Panel1", *form);
    medA = &add<TMaskEdit>("medA", *panel);
    medB = &add<TMaskEdit>("medB", *panel);
    group = &add<TGroupBox>("Group", *form);
    inner = &add<TPanel>("Inner", *group);
    edtC = &add<TEdit>("edtC", *inner);
    edtD = &add<TEdit>("edtD", *group);
    edtE = &add<TEdit>("edtE", *form);
    for (TWinControl* c : std::initializer_list<TWinControl*>{panel, group, inner, medA, medB, edtC, edtD, edtE}) {
      watch(*c);
    }
  }

 public:  // the case tables reach the controls through the fixture
  TWinControl* named(const std::string& name) {
    return name.empty() ? nullptr : dynamic_cast<TWinControl*>(form->FindComponent(name));
  }

  // Borrowed from the form that makes them. SetUp assigns them anew, and after TearDown they
  // dangle until it runs again.
  TPanel* panel{};
  TMaskEdit* medA{};
  TMaskEdit* medB{};
  TGroupBox* group{};
  TPanel* inner{};
  TEdit* edtC{};
  TEdit* edtD{};
  TEdit* edtE{};
};

struct MoveCase {
  const char* from;  // "" : nothing focused
  const char* to;
  Log events;
};

// Exits run from the old control outwards and enters from the outside in, up to the nearest
// container that holds both. From medA to edtC that is the form, so Panel1 is left, then Group and
// Inner are entered; from edtC to edtD it is Group, which logs nothing.
TEST_F(FocusTest, ExitsAndEntersOnlyTheContainersCrossed) {
  const MoveCase cases[] = {
      {"", "medA", {"enter:Panel1", "enter:medA"}},
      {"medA", "medB", {"exit:medA", "enter:medB"}},  // inside the panel: no panel exit
      {"medA", "edtE", {"exit:medA", "exit:Panel1", "enter:edtE"}},
      {"medA", "edtC", {"exit:medA", "exit:Panel1", "enter:Group", "enter:Inner", "enter:edtC"}},
      {"edtC", "edtD", {"exit:edtC", "exit:Inner", "enter:edtD"}},
      {"edtD", "edtC", {"exit:edtD", "enter:Inner", "enter:edtC"}},
      {"edtC", "medB", {"exit:edtC", "exit:Inner", "exit:Group", "enter:Panel1", "enter:medB"}},
      {"medA", "medA", {}},
  };
  for (const MoveCase& c : cases) {
    form->FocusControl(named(c.from));
    log.clear();
    named(c.to)->SetFocus();
    EXPECT_EQ(log, c.events) << c.from << " -> " << c.to;
    EXPECT_EQ(form->ActiveControl(), named(c.to));
    EXPECT_TRUE(named(c.to)->Focused());
  }
}

TEST_F(FocusTest, ThrowingExitHandlerKeepsTheFocusAndPropagates) {
  medA->SetFocus();
  panel->OnExit = [&](TObject*) {
    log.push_back("exit:Panel1");
    medA->SetFocus();  // what a panel that validates on leave does
    throw std::runtime_error("refused");
  };
  log.clear();
  EXPECT_THROW(edtE->SetFocus(), std::runtime_error);
  EXPECT_EQ(form->ActiveControl(), medA);
  // medA's exit had already run when the panel refused, yet focusing medA again logs neither a
  // second exit nor an enter.
  EXPECT_EQ(log, (Log{"exit:medA", "exit:Panel1"}));

  // The failed move is over: the next one runs every exit again.
  watch(*panel);
  log.clear();
  edtE->SetFocus();
  EXPECT_EQ(log, (Log{"exit:medA", "exit:Panel1", "enter:edtE"}));
  EXPECT_EQ(form->ActiveControl(), edtE);
}

TEST_F(FocusTest, ThrowingHandlerLeavesTheFocusWhereItMovedIt) {
  medA->SetFocus();
  panel->OnExit = [&](TObject*) {
    medB->SetFocus();
    throw std::runtime_error("refused");
  };
  log.clear();
  EXPECT_THROW(edtE->SetFocus(), std::runtime_error);
  EXPECT_EQ(form->ActiveControl(), medB);
  EXPECT_EQ(log, (Log{"exit:medA", "enter:medB"}));  // medA's exit is not run twice
}

TEST_F(FocusTest, ExitHandlerThatMovesTheFocusWins) {
  medA->SetFocus();
  // The nested move starts while medA is already being left. It goes on with Panel1's exit and
  // does not run medA's again; the outer move to edtE then gives up without an enter.
  medA->OnExit = [&](TObject*) {
    log.push_back("exit:medA");
    edtD->SetFocus();
  };
  log.clear();
  edtE->SetFocus();
  EXPECT_EQ(form->ActiveControl(), edtD);
  EXPECT_EQ(log, (Log{"exit:medA", "exit:Panel1", "enter:Group", "enter:edtD"}));
}

TEST_F(FocusTest, ExitHandlerThatKeepsTheFocusWins) {
  medA->SetFocus();
  // This handler returns normally, so SetFocus on edtE returns too and gives no sign that the
  // focus stayed.
  panel->OnExit = [&](TObject*) { medA->SetFocus(); };
  log.clear();
  edtE->SetFocus();
  EXPECT_EQ(form->ActiveControl(), medA);
  EXPECT_EQ(log, (Log{"exit:medA"}));
}

TEST_F(FocusTest, OnlyUsableFocusableControlsTakeTheFocus) {
  struct Case {
    const char* what;
    // Functions rather than pointers, because each case rebuilds the controls and a stored pointer
    // would be stale.
    void (*arrange)(FocusTest&);
    TWinControl* (*target)(FocusTest&);
  };
  const Case cases[] = {
      {"own flag disabled", [](FocusTest& t) { t.medB->Enabled(false); },
       [](FocusTest& t) -> TWinControl* { return t.medB; }},
      {"parent disabled", [](FocusTest& t) { t.group->Enabled(false); },
       [](FocusTest& t) -> TWinControl* { return t.edtC; }},
      {"own flag hidden", [](FocusTest& t) { t.medB->Visible(false); },
       [](FocusTest& t) -> TWinControl* { return t.medB; }},
      {"parent hidden", [](FocusTest& t) { t.inner->Visible(false); },
       [](FocusTest& t) -> TWinControl* { return t.edtC; }},
      {"form hidden", [](FocusTest& t) { t.form->Visible(false); },
       [](FocusTest& t) -> TWinControl* { return t.edtE; }},
      {"not on a form", [](FocusTest& t) { t.edtD->Parent(nullptr); },
       [](FocusTest& t) -> TWinControl* { return t.edtD; }},
      {"a container", [](FocusTest&) {}, [](FocusTest& t) -> TWinControl* { return t.panel; }},
  };
  for (const Case& c : cases) {
    // A fresh form for each case keeps a disabled or hidden flag from leaking into the next.
    TearDown();
    SetUp();
    medA->SetFocus();
    c.arrange(*this);
    TWinControl* target = c.target(*this);
    log.clear();
    EXPECT_FALSE(target->CanFocus()) << c.what;
    try {
      target->SetFocus();
      ADD_FAILURE() << c.what << ": took the focus";
    } catch (const EInvalidOperation& e) {
      EXPECT_STREQ(e.what(), "Cannot focus a disabled or invisible window") << c.what;
    }
    EXPECT_EQ(form->ActiveControl(), medA) << c.what;
    EXPECT_TRUE(log.empty()) << c.what;
  }
}

TEST_F(FocusTest, ObserversLearnEveryChangeOfFocus) {
  struct FocusObserver : ModelObserver {
    void focus_changed(TForm&, TWinControl* now) override { seen.push_back(now); }
    std::vector<TWinControl*> seen;
  } observer;
  // The application outlives this local observer, so it must be removed before the test returns.
  // Focusing medA twice is one change and is reported once.
  Application().AddObserver(&observer);
  medA->SetFocus();
  medA->SetFocus();
  edtC->SetFocus();
  Application().RemoveObserver(&observer);
  EXPECT_EQ(observer.seen, (std::vector<TWinControl*>{medA, edtC}));
}

TEST_F(FocusTest, SelectFirstFollowsTheTabOrderIntoContainers) {
  group->TabOrder(0);
  panel->TabOrder(1);
  edtD->TabOrder(0);
  inner->TabOrder(1);
  form->SelectFirst();
  EXPECT_EQ(form->ActiveControl(), edtD);
  edtD->Enabled(false);
  // Clearing the focus makes SelectFirst start from nothing. With edtD disabled it stays inside
  // Group and reaches edtC through Inner, before it would try Panel1 with its higher tab order.
  form->FocusControl(nullptr);
  form->SelectFirst();
  EXPECT_EQ(form->ActiveControl(), edtC);
}

}  // namespace
}  // namespace vcl
