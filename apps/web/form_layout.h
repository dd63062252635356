#pragma once
// The screen as the page draws it: every named control with its kind,
// parent, bounds, caption, label, mask, font, hint and place in the tab
// order, read from the form's own description.
#include <string>
#include <vector>

#include "apps/headless/json_writer.h"
#include "host/vcl/forms.h"

namespace web {

// The page's word for a control's kind: label, edit, masked, date, radio,
// group, panel, bevel, button, search, combo.
std::string control_kind(const vcl::TControl& control);

// Every control that can take the focus, in the order Tab visits them:
// the form's tab order, a container's own order inside it.
std::vector<vcl::TWinControl*> tab_sequence(const vcl::TWinControl& form);

// The search button whose work F2 does on `control`, or nullptr.
vcl::TControl* search_button_of(const vcl::TComponent& form, const vcl::TControl& control);

// {caption, width, height, font{name,size,bold}, controls[{name, kind,
// class, parent, left, top, width, height, caption, label, hint, mask,
// max_length, tab_index, search, items}]}
void write_layout(app::JsonWriter& json, const vcl::TForm& form);

}  // namespace web
