#include "host/vcl/controls.h"

namespace vcl {

void TRadioButton::Checked(bool value) {
  if (value == checked_) return;
  checked_ = value;
  Changed();
  if (!value) return;
  // One checked button per parent: the group is the parent, not the owner.
  if (TWinControl* parent = Parent()) {
    for (TControl* sibling : parent->Controls()) {
      auto* radio = dynamic_cast<TRadioButton*>(sibling);
      if (radio != nullptr && radio != this && radio->checked_) {
        radio->checked_ = false;
        radio->Changed();
      }
    }
  }
  if (OnClick) OnClick(this);
}

void TRadioButton::Click() {
  if (IsEnabledInChain() && !checked_) Checked(true);
}

}  // namespace vcl
