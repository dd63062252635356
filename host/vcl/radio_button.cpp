/*
 * Keeps one radio button at most checked among a parent's direct children, the tab stop following
 * the check.
 */
#include "host/vcl/controls.h"

#include <utility>

namespace vcl {

TRadioButton::TRadioButton(TComponent* AOwner, std::string name) : TWinControl(AOwner, std::move(name)) {
  TabStop(false);
}

void TRadioButton::Checked(bool value) {
  if (value == checked_) return;
  checked_ = value;
  TabStop(value);
  Changed();
  if (!value) return;
  // One checked button per parent: the group is the parent, not the owner.
  if (TWinControl* parent = Parent()) {
    for (TControl* sibling : parent->Controls()) {
      auto* radio = dynamic_cast<TRadioButton*>(sibling);
      if (radio != nullptr && radio != this && (radio->checked_ || radio->TabStop())) {
        // Set directly, since Checked(false) would return early for an unchecked sibling that is
        // still a tab stop.
        radio->checked_ = false;
        radio->TabStop(false);
        radio->Changed();
      }
    }
  }
  // Runs for checks made in code too, after the siblings are cleared.
  if (OnClick) OnClick(this);
}

void TRadioButton::Click() {
  if (IsEnabledInChain() && !checked_) Checked(true);
}

}  // namespace vcl
