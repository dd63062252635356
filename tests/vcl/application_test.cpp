/*
 * Checks how the application object creates, activates, closes and frees forms, and how Dispatch
 * turns exceptions into messages. Most tests write events to one shared log and compare the whole
 * sequence, so the order of construction, handlers and destruction is what they pin down. The
 * application outlives each test, which is why the fixture resets the log and the failure switch
 * beforehand and destroys leftover forms afterwards.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "test_support.h"

namespace vcl {
namespace {

using testing_support::destroy_all_forms;
using testing_support::RecordingFrontEnd;
using Log = std::vector<std::string>;

Log g_log;

// A derived form wires its handlers in its constructor, as screens do.
class TfrmSample : public TForm {
 public:
  explicit TfrmSample(TComponent* owner) : TForm(owner, "frmSample") {
    g_log.push_back("constructed");
    // The handler is only stored here; CreateForm calls it once the constructor has returned,
    // which gives the log order "constructed", "created".
    OnCreate = [this](TObject*) { FormCreate(); };
  }
  ~TfrmSample() override { g_log.push_back("destroyed"); }
  static inline bool fail_create = false;

 private:
  void FormCreate() {
    g_log.push_back("created");
    // Thrown after the log entry, so a failed creation still shows that the handler ran.
    if (fail_create) throw std::runtime_error("no connection");
  }
};

class ApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_log.clear();
    TfrmSample::fail_create = false;
    Application().SetFrontEnd(&front);
  }
  void TearDown() override { destroy_all_forms(); }
  TApplication& app = Application();
  RecordingFrontEnd front;
};

TEST_F(ApplicationTest, CreateFormRunsOnCreateAfterConstruction) {
  TfrmSample* form = nullptr;
  app.CreateForm(form);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(g_log, (Log{"constructed", "created"}));
  EXPECT_EQ(form->Owner(), &app);
  EXPECT_EQ(app.Forms(), (std::vector<TForm*>{form}));
}

TEST_F(ApplicationTest, FailedOnCreateDestroysTheFormAndKeepsTheReference) {
  TfrmSample* earlier = nullptr;
  app.CreateForm(earlier);
  // Starting from a live form rather than null shows that a failed CreateForm leaves the caller's
  // pointer as it was.
  TfrmSample* form = earlier;
  TfrmSample::fail_create = true;
  g_log.clear();
  EXPECT_THROW(app.CreateForm(form), std::runtime_error);
  EXPECT_EQ(form, earlier);
  // The single "destroyed" belongs to the new form; the earlier one is still listed by the
  // application.
  EXPECT_EQ(g_log, (Log{"constructed", "created", "destroyed"}));
  EXPECT_EQ(app.Forms(), (std::vector<TForm*>{earlier}));
}

TEST_F(ApplicationTest, DispatchEndsEveryActionCleanly) {
  struct Case {
    const char* what;
    std::function<void()> action;
    bool ok;
    Log messages;
  };
  // EAbort fails the action without a message, and a thrown value that is no standard exception
  // gets a fixed text. In the nested case the inner Dispatch shows its error and absorbs it, so
  // the outer action still succeeds with one message recorded.
  const Case cases[] = {
      {"plain", [] {}, true, {}},
      {"silent abort", [] { throw EAbort{}; }, false, {}},
      {"error", [] { throw std::runtime_error("Filial não cadastrada."); }, false, {"Filial não cadastrada."}},
      {"non-standard", [] { throw 42; }, false, {"Unknown error"}},
      {"nested error handled inside",
       [this] { EXPECT_FALSE(app.Dispatch([] { throw std::runtime_error("inner"); })); },
       true,
       {"inner"}},
  };
  for (const Case& c : cases) {
    // The front end is shared by all cases, so messages of the previous one must go first.
    front.messages.clear();
    EXPECT_EQ(app.Dispatch(c.action), c.ok) << c.what;
    Log shown;
    for (const auto& message : front.messages) {
      EXPECT_EQ(message.kind, MessageKind::Error) << c.what;
      shown.push_back(message.text);
    }
    EXPECT_EQ(shown, c.messages) << c.what;
  }
}

// The click handler closes the form that owns its own button. Freeing the form when the nested
// action ends would destroy the button and its running handler, so destruction waits for the
// outermost Dispatch, after "handler done" is logged.
TEST_F(ApplicationTest, FormClosedWithFreeDiesWhenTheOutermostActionEnds) {
  TfrmSample* form = nullptr;
  app.CreateForm(form);
  form->OnClose = [](TObject*, TCloseAction& action) { action = TCloseAction::caFree; };
  auto& button = form->Make<TSpeedButton>("sbtSair");
  button.Parent(form);
  button.OnClick = [&](TObject*) {
    app.Dispatch([&] { form->Close(); });  // a nested action does not free it
    g_log.push_back("still " + form->Name());
    form->Caption("closing");
  };
  g_log.clear();
  EXPECT_TRUE(app.Dispatch([&] {
    button.Click();
    g_log.push_back("handler done");
  }));
  EXPECT_EQ(g_log, (Log{"still frmSample", "handler done", "destroyed"}));
  EXPECT_TRUE(app.Forms().empty());
}

TEST_F(ApplicationTest, FormReleasedByAFailingActionStillDies) {
  TfrmSample* form = nullptr;
  app.CreateForm(form);
  EXPECT_FALSE(app.Dispatch([&] {
    // Releasing the same form twice must lead to one destruction, and the exception that follows
    // must not cancel it.
    app.Release(*form);
    app.Release(*form);
    throw EAbort{};
  }));
  EXPECT_TRUE(app.Forms().empty());
  EXPECT_EQ(g_log.back(), "destroyed");
}

TEST_F(ApplicationTest, CloseOutsideAnyActionFreesAtOnce) {
  TfrmSample* form = nullptr;
  app.CreateForm(form);
  form->OnClose = [](TObject*, TCloseAction& action) { action = TCloseAction::caFree; };
  // With no action running there is no later point to wait for, so the form is gone when Close
  // returns and the pointer must not be used again.
  form->Close();
  EXPECT_TRUE(app.Forms().empty());
}

TEST_F(ApplicationTest, CloseActionDefaultsByFormStyle) {
  struct Case {
    TFormStyle style;
    std::optional<TCloseAction> chosen;  // what OnClose sets, if anything
    bool visible;
    TWindowState state;
  };
  // Without a choice in OnClose, a normal form is hidden and an MDI child is minimized but stays
  // visible. An explicit caNone or caHide replaces that default, so the child keeps its normal
  // window state.
  const Case cases[] = {
      {TFormStyle::fsNormal, std::nullopt, false, TWindowState::wsNormal},
      {TFormStyle::fsMDIChild, std::nullopt, true, TWindowState::wsMinimized},
      {TFormStyle::fsMDIChild, TCloseAction::caNone, true, TWindowState::wsNormal},
      {TFormStyle::fsMDIChild, TCloseAction::caHide, false, TWindowState::wsNormal},
  };
  for (const Case& c : cases) {
    auto& form = app.Make<TForm>("frmClose");
    form.FormStyle(c.style);
    if (c.chosen) {
      // Capturing the case by reference works because the form is destroyed before the loop moves
      // on.
      form.OnClose = [&c](TObject*, TCloseAction& action) { action = *c.chosen; };
    }
    form.Show();
    form.Close();
    EXPECT_EQ(form.Visible(), c.visible);
    EXPECT_EQ(form.WindowState(), c.state);
    app.DestroyComponent(form);
  }
}

TEST_F(ApplicationTest, ActivationRunsOnlyWhenAFormBecomesActive) {
  auto& first = app.Make<TForm>("first");
  auto& second = app.Make<TForm>("second");
  for (TForm* form : {&first, &second}) {
    form->OnActivate = [](TObject* sender) { g_log.push_back("activate:" + dynamic_cast<TForm*>(sender)->Name()); };
    form->OnDeactivate = [](TObject* sender) { g_log.push_back("deactivate:" + dynamic_cast<TForm*>(sender)->Name()); };
  }
  struct ShownObserver : ModelObserver {
    void form_shown(TForm& form) override { shown.push_back(form.Name()); }
    void form_state_changed(TForm& form) override { states.push_back(form.WindowState()); }
    Log shown;
    std::vector<TWindowState> states;
  } observer;
  // The observer is a local object, so it has to be removed again before the test ends.
  app.AddObserver(&observer);
  first.Show();
  first.WindowState(TWindowState::wsMinimized);
  // The form is still active after being minimized, so showing it again notifies the observer but
  // does not run OnActivate. That is why "first" appears twice at the start of the shown list and
  // only once in the log before its deactivation.
  first.Show();
  first.WindowState(TWindowState::wsNormal);
  second.Show();
  // Activating nothing deactivates the second form, so the next Show of the first one logs an
  // activation without another deactivation.
  app.Activate(nullptr);  // another window of the host
  first.Show();
  app.RemoveObserver(&observer);

  // Each switch logs the deactivation of the old form before the activation of the new one.
  EXPECT_EQ(g_log,
            (Log{"activate:first", "deactivate:first", "activate:second", "deactivate:second", "activate:first"}));
  EXPECT_EQ(observer.shown, (Log{"first", "first", "second", "first"}));
  EXPECT_EQ(observer.states, (std::vector<TWindowState>{TWindowState::wsMinimized, TWindowState::wsNormal}));
  EXPECT_TRUE(first.Visible());
  first.Refresh();
  first.Refresh();
  EXPECT_EQ(first.RefreshCount(), 2);
}

TEST_F(ApplicationTest, WithoutAFrontEndMessagesAreDiscarded) {
  // Front() can still be called after this; its dialogs then answer as if cancelled.
  app.SetFrontEnd(nullptr);
  EXPECT_FALSE(app.Dispatch([] { throw std::runtime_error("nobody sees this"); }));
  EXPECT_TRUE(front.messages.empty());
  EXPECT_FALSE(app.Front().pick_one(SearchRequest{}).has_value());
  EXPECT_FALSE(app.Front().choose_many(SearchRequest{}).has_value());
}

}  // namespace
}  // namespace vcl

namespace vcl {
namespace {

// This test has no fixture, so it destroys its form itself at the end.
TEST(ActivationFocus, AnActivatedFormFocusesItsFirstUsableControlAfterOnActivate) {
  auto& form = Application().Make<TForm>("frmFocus");
  auto& closed = form.Make<TEdit>("edtClosed");
  closed.Parent(&form);
  closed.TabOrder(0);
  auto& open = form.Make<TEdit>("edtOpen");
  open.Parent(&form);
  open.TabOrder(1);
  // The control that comes first in tab order is disabled while the form is being activated. Focus
  // lands on edtOpen only if the control is chosen after this handler has run.
  form.OnActivate = [&](TObject*) { closed.Enabled(false); };
  form.Show();
  EXPECT_EQ(form.ActiveControl(), &open);

  // A later activation keeps the control the user left focused.
  closed.Enabled(true);
  Application().Activate(nullptr);
  form.FocusControl(&open);
  Application().Activate(&form);
  EXPECT_EQ(form.ActiveControl(), &open);
  testing_support::destroy_all_forms();
}

}  // namespace
}  // namespace vcl
