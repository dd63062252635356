/*
 * Implements the parent tree of controls, which is separate from ownership, with their visible
 * properties and tab order. A control points up to its parent and the parent lists its children;
 * Parent(value) and the destructors keep both ends in step. Setters return early on an unchanged
 * value and otherwise report to the application through Changed. Enabled and visible flags are
 * stored per control and combined by walking up the parents.
 */
#include "host/vcl/controls.h"

#include <algorithm>

#include "host/vcl/forms.h"

namespace vcl {

namespace {

// Counts a control as within itself; a null control is within nothing.
bool is_within(const TControl* control, const TControl* ancestor) {
  for (const TControl* c = control; c != nullptr; c = c->Parent()) {
    if (c == ancestor) return true;
  }
  return false;
}

}  // namespace

// ---- TControl ---------------------------------------------------------------

TControl::TControl(TComponent* AOwner, std::string name) : TComponent(AOwner, std::move(name)) {}

TControl::~TControl() {
  DestroyComponents();
  // Otherwise the parent's list would keep a pointer to a dead control. A parent that died first
  // has already reset parent_ to null.
  if (parent_ != nullptr) parent_->RemoveControl(*this);
}

void TControl::Parent(TWinControl* value) {
  if (value == parent_) return;
  // The walk up from the new parent meets this control when value is the control itself or a
  // descendant; linking them would close a loop and make the upward walks endless.
  if (is_within(value, this)) throw EInvalidOperation("A control cannot be its own parent");
  TForm* old_form = ParentForm();
  if (old_form != nullptr && old_form->active_control_ != nullptr && is_within(old_form->active_control_, this)) {
    TForm* new_form = value != nullptr ? value->ParentForm() : nullptr;
    // Taking the active control to another form, or off any form, clears the old form's focus
    // without running OnExit; a move within the form keeps it.
    if (new_form != old_form) old_form->forget_control(*old_form->active_control_);
  }
  if (parent_ != nullptr) parent_->RemoveControl(*this);
  parent_ = value;
  if (parent_ != nullptr) parent_->InsertControl(*this);
  Changed();
}

TForm* TControl::ParentForm() const {
  // A form with no parent is its own result; a topmost control that is not a form gives nullptr.
  const TControl* top = this;
  while (top->Parent() != nullptr) top = top->Parent();
  return dynamic_cast<TForm*>(const_cast<TControl*>(top));
}

void TControl::SetBounds(int left, int top, int width, int height) {
  TRect value{left, top, width, height};
  if (value == bounds_) return;
  bounds_ = value;
  Changed();
}
void TControl::Width(int value) { SetBounds(bounds_.Left, bounds_.Top, value, bounds_.Height); }
void TControl::Height(int value) { SetBounds(bounds_.Left, bounds_.Top, bounds_.Width, value); }
void TControl::Top(int value) { SetBounds(bounds_.Left, value, bounds_.Width, bounds_.Height); }
void TControl::Left(int value) { SetBounds(value, bounds_.Top, bounds_.Width, bounds_.Height); }

void TControl::Enabled(bool value) {
  if (value == enabled_) return;
  enabled_ = value;
  Changed();
}

bool TControl::IsEnabledInChain() const {
  for (const TControl* c = this; c != nullptr; c = c->Parent()) {
    if (!c->enabled_) return false;
  }
  return true;
}

void TControl::Visible(bool value) {
  if (value == visible_) return;
  visible_ = value;
  Changed();
}

bool TControl::IsVisibleInChain() const {
  for (const TControl* c = this; c != nullptr; c = c->Parent()) {
    if (!c->visible_) return false;
  }
  return true;
}

void TControl::Color(TColor value) {
  if (value == color_) return;
  color_ = value;
  Changed();
}

void TControl::Font(const TFont& value) {
  if (value == font_) return;
  font_ = value;
  Changed();
}

void TControl::Text(const std::string& value) {
  if (value == caption_) return;
  caption_ = value;
  Changed();
}

void TControl::Click() {
  if (IsEnabledInChain() && OnClick) OnClick(this);
}

void TControl::Changed() { Application().notify_control_changed(*this); }

// ---- TWinControl ------------------------------------------------------------

TWinControl::TWinControl(TComponent* AOwner, std::string name) : TControl(AOwner, std::move(name)) {}

TWinControl::~TWinControl() {
  DestroyComponents();
  // Done while the parent links are intact: forget_control walks up from the active control to see
  // whether it sits on this one.
  if (TForm* form = ParentForm()) form->forget_control(*this);
  // Children owned elsewhere outlive their parent: they become parentless.
  for (TControl* child : controls_) child->parent_ = nullptr;
  controls_.clear();
}

void TWinControl::TabOrder(int value) {
  if (value == tab_order_) return;
  tab_order_ = value;
  Changed();
}

std::vector<TWinControl*> TWinControl::TabList() const {
  std::vector<TWinControl*> list;
  for (TControl* child : controls_) {
    if (auto* win = dynamic_cast<TWinControl*>(child)) list.push_back(win);
  }
  // Negative positions sort last, and the stable sort keeps insertion order among equals: -1, 2,
  // 0, -1 becomes 0, 2, -1, -1.
  std::stable_sort(list.begin(), list.end(), [](const TWinControl* a, const TWinControl* b) {
    if ((a->tab_order_ < 0) != (b->tab_order_ < 0)) return b->tab_order_ < 0;
    return a->tab_order_ < b->tab_order_;
  });
  return list;
}

bool TWinControl::ContainsControl(const TControl& control) const { return is_within(&control, this); }

void TWinControl::InsertControl(TControl& control) { controls_.push_back(&control); }

void TWinControl::RemoveControl(TControl& control) {
  controls_.erase(std::remove(controls_.begin(), controls_.end(), &control), controls_.end());
}

}  // namespace vcl
