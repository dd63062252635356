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

// {caption, width, height, font{name,size,bold}, controls[{name, kind,
// class, parent, left, top, width, height, caption, label, hint, mask,
// max_length, tab_index, search, items}]}
void write_layout(app::JsonWriter& json, const vcl::TForm& form);

}  // namespace web
