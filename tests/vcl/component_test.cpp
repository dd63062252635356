/*
 * Checks two separate relations: the owner, which destroys its components, and the parent, which
 * only holds controls for display. The plain component tests read the order of destruction from a
 * log. The control tests destroy focused controls, parents and whole forms, then confirm that no
 * focus, child list or activation still refers to them.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "test_support.h"

namespace vcl {
namespace {

using Log = std::vector<std::string>;

// Records its destruction in a shared log.
class Tracked : public TComponent {
 public:
  Tracked(TComponent* owner, std::string name, Log& log) : TComponent(owner, std::move(name)), log_(log) {}
  // The entry is written in the derived destructor, before the base class destroys the owned
  // components, so an owner is logged ahead of its children.
  ~Tracked() override { log_.push_back(Name()); }

 private:
  // Held by reference, so the log must be declared before the components and outlive them.
  Log& log_;
};

TEST(OwnerTree, DestroysOwnedComponentsNewestFirst) {
  Log log;
  {
    TComponent root(nullptr, "root");
    auto& a = root.Make<Tracked>("a", log);
    a.Make<Tracked>("a1", log);
    a.Make<Tracked>("a2", log);
    root.Make<Tracked>("b", log);
    root.Make<Tracked>("c", log);
    EXPECT_EQ(root.ComponentCount(), 3);
    EXPECT_EQ(root.FindComponent("B"), &root.Components(1));  // names are case-insensitive
    EXPECT_EQ(root.FindComponent("a1"), nullptr);             // direct children only
  }
  // Each destructor starts before the components it owns go.
  EXPECT_EQ(log, (Log{"c", "b", "a", "a2", "a1"}));
}

TEST(OwnerTree, DestroyComponentTakesOneOutAndRefusesStrangers) {
  Log log;
  TComponent root(nullptr, "root");
  TComponent other(nullptr, "other");
  auto& a = root.Make<Tracked>("a", log);
  auto& b = root.Make<Tracked>("b", log);
  root.DestroyComponent(a);
  EXPECT_EQ(log, (Log{"a"}));
  EXPECT_EQ(root.ComponentCount(), 1);
  EXPECT_EQ(root.FindComponent("a"), nullptr);
  // The other component does not own b, so the call throws and b stays with root.
  EXPECT_THROW(other.DestroyComponent(b), std::invalid_argument);
  EXPECT_EQ(root.ComponentCount(), 1);
}

class ControlLifetime : public testing_support::FormTest {};

TEST_F(ControlLifetime, DestroyedFocusedControlLeavesNoDanglingReference) {
  auto& panel = add<TPanel>("Panel1", *form);
  auto& edit = add<TEdit>("medFilial", panel);
  auto& other = add<TEdit>("edtOther", panel);
  edit.SetFocus();
  form->DestroyComponent(edit);
  EXPECT_EQ(form->ActiveControl(), nullptr);
  // The panel is the parent but not the owner, and it still has to drop the destroyed child from
  // its list.
  EXPECT_EQ(panel.Controls(), (std::vector<TControl*>{&other}));
  other.SetFocus();  // the form still moves the focus normally
  EXPECT_EQ(form->ActiveControl(), &other);
}

TEST_F(ControlLifetime, ParentDyingFirstOrphansItsChildren) {
  auto& edit = form->Make<TEdit>("edtFirst");  // created before its parent
  auto& panel = add<TPanel>("Panel1", *form);
  edit.Parent(&panel);
  edit.SetFocus();
  // The form owns both controls, so destroying the panel leaves the edit alive; it loses its
  // parent, and with it the path to the form and the focus.
  form->DestroyComponent(panel);
  EXPECT_EQ(edit.Parent(), nullptr);
  EXPECT_EQ(edit.ParentForm(), nullptr);
  EXPECT_EQ(form->ActiveControl(), nullptr);
}

TEST_F(ControlLifetime, ParentChainAndControlsFollowReparenting) {
  auto& group = add<TGroupBox>("grbDadosRel", *form);
  auto& panel = add<TPanel>("Panel1", group);
  auto& label = add<TLabel>("lblFilial", panel);
  EXPECT_EQ(label.ParentForm(), form);
  EXPECT_EQ(form->ParentForm(), form);
  EXPECT_TRUE(group.ContainsControl(label));
  EXPECT_FALSE(panel.ContainsControl(group));
  // Panel1 already sits inside the group, so accepting this would make each one an ancestor of the
  // other.
  EXPECT_THROW(group.Parent(&panel), EInvalidOperation);  // no cycles

  label.Parent(&group);
  EXPECT_TRUE(panel.Controls().empty());
  // The moved label is added behind the panel, after the existing children.
  EXPECT_EQ(group.Controls(), (std::vector<TControl*>{&panel, &label}));
}

TEST_F(ControlLifetime, DestroyingAFormTellsObserversAndClearsActivation) {
  struct Watcher : ModelObserver {
    // The name is copied here because the form is gone by the time the test compares it.
    void form_destroying(TForm& f) override { gone.push_back(f.Name()); }
    std::vector<std::string> gone;
  } watcher;
  Application().AddObserver(&watcher);
  add<TEdit>("edtX", *form).SetFocus();
  ASSERT_EQ(Application().ActiveForm(), form);
  // From here on the fixture's form pointer must not be dereferenced by the test.
  Application().DestroyComponent(*form);
  Application().RemoveObserver(&watcher);
  EXPECT_EQ(watcher.gone, (std::vector<std::string>{"frmTest"}));
  EXPECT_EQ(Application().ActiveForm(), nullptr);
}

}  // namespace
}  // namespace vcl
