#pragma once
// What every front end reads the same way from a form's description, Qt
// or no Qt: the order Tab visits the controls in, the search button whose
// work F2 does on a field, and the name a field is known by (the label
// beside it on the form, after its group's caption).
#include <string>
#include <vector>

#include "host/vcl/controls.h"

namespace app {

// Every named control among the owner's components, in creation order,
// depth first.
template <class F>
void for_each_named_control(const vcl::TComponent& owner, const F& visit) {
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    const vcl::TComponent& component = owner.Components(i);
    if (const auto* control = dynamic_cast<const vcl::TControl*>(&component); control && !control->Name().empty())
      visit(*control);
    for_each_named_control(component, visit);
  }
}

// Every control that can take the focus, in the order Tab visits them:
// the form's tab order, a container's own order inside it.
std::vector<vcl::TWinControl*> tab_sequence(const vcl::TWinControl& form);

// The search button associated with `control` among `form`'s components,
// or nullptr.
vcl::TControl* search_button_of(const vcl::TComponent& form, const vcl::TControl& control);

// The nearest label on the control's left in the same row of its parent
// (with no other control between them), after its group's caption; a
// radio button's own caption after its group's; a button's caption or
// hint; a search button's hint and what it searches.
std::string accessible_label(const vcl::TControl& control);

}  // namespace app
