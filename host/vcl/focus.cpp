// Focus: who may take it and the order of exit and enter events on a move.
#include <algorithm>

#include "host/vcl/controls.h"
#include "host/vcl/forms.h"

namespace vcl {

bool TWinControl::CanFocus() const {
  return Focusable() && ParentForm() != nullptr && IsEnabledInChain() && IsVisibleInChain();
}

void TWinControl::SetFocus() {
  if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  ParentForm()->FocusControl(this);
}

bool TWinControl::Focused() const {
  const TForm* form = ParentForm();
  return form != nullptr && form->ActiveControl() == this;
}

namespace {

// Ends a focus move however it ends; the outermost one forgets the exits.
class FocusMoveScope {
 public:
  FocusMoveScope(int& depth, std::vector<TWinControl*>& exited) : depth_(depth), exited_(exited) { ++depth_; }
  ~FocusMoveScope() {
    if (--depth_ == 0) exited_.clear();
  }
  FocusMoveScope(const FocusMoveScope&) = delete;
  FocusMoveScope& operator=(const FocusMoveScope&) = delete;

 private:
  int& depth_;
  std::vector<TWinControl*>& exited_;
};

}  // namespace

void TForm::FocusControl(TWinControl* control) {
  // A request made by a handler during a move decides where the focus ends,
  // even when it asks to keep the focus where it is.
  if (focus_depth_ > 0) ++focus_generation_;
  if (control == active_control_) return;
  if (control != nullptr) {
    if (control->ParentForm() != this || control == this) {
      throw EInvalidOperation("Control '" + control->Name() + "' is not on form '" + Name() + "'");
    }
    if (!control->CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
  }
  FocusMoveScope scope(focus_depth_, exited_);
  const unsigned generation = focus_generation_;
  TWinControl* const from = active_control_;

  // Leave: the control losing the focus, then each container that does not
  // hold the new one, innermost first. A handler that moved the focus itself
  // has decided where it goes; this move then ends here.
  for (TWinControl* leaving = from; leaving != nullptr && leaving != this;) {
    if (control != nullptr && leaving->ContainsControl(*control)) break;
    TWinControl* next = leaving->Parent();
    if (std::find(exited_.begin(), exited_.end(), leaving) == exited_.end()) {
      exited_.push_back(leaving);
      if (leaving->OnExit) {
        leaving->OnExit(leaving);
        if (focus_generation_ != generation) return;
      }
    }
    leaving = next;
  }
  if (control != nullptr && (control->ParentForm() != this || !control->CanFocus())) return;

  active_control_ = control;
  ++focus_generation_;
  Application().notify_focus_changed(*this, control);

  // Enter: the containers below the common ancestor, outermost first, then
  // the control itself.
  std::vector<TWinControl*> entering;
  for (TWinControl* c = control; c != nullptr && c != this; c = c->Parent()) {
    if (from != nullptr && c->ContainsControl(*from)) break;
    entering.push_back(c);
  }
  for (auto it = entering.rbegin(); it != entering.rend(); ++it) {
    TWinControl* c = *it;
    if (c->OnEnter) {
      c->OnEnter(c);
      if (active_control_ != control) return;
    }
  }
}

namespace {

TWinControl* first_focusable(const TWinControl& parent) {
  for (TWinControl* child : parent.TabList()) {
    if (child->Focusable() && child->TabStop() && child->CanFocus()) return child;
    if (!child->Focusable()) {
      if (TWinControl* inner = first_focusable(*child)) return inner;
    }
  }
  return nullptr;
}

}  // namespace

void TForm::SelectFirst() {
  if (TWinControl* first = first_focusable(*this)) FocusControl(first);
}

void TForm::forget_control(TWinControl& control) {
  if (active_control_ != nullptr && control.ContainsControl(*active_control_)) {
    active_control_ = nullptr;
    ++focus_generation_;
  }
  exited_.erase(std::remove(exited_.begin(), exited_.end(), &control), exited_.end());
}

}  // namespace vcl
