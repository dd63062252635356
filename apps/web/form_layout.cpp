/*
 * Describes a form as one JSON object: its caption, size and font, then an array with an entry for
 * each control that for_each_named_control visits. The entries form a flat list, and nesting is
 * expressed by each one naming its parent. control_kind reduces a control's class to the short
 * word written beside the class name.
 */
#include "apps/web/form_layout.h"

#include "apps/form_navigation.h"

#include "host/fw/btn_pesquisa.h"
#include "host/fw/date_edit_plus.h"
#include "host/vcl/controls.h"
#include "host/vcl/mask_edit.h"

namespace web {

// The first match wins, so a class must be tested before any of its bases; moved below its base,
// it would be reported as the more general kind. A class matching no test is a "panel".
std::string control_kind(const vcl::TControl& control) {
  if (dynamic_cast<const host::TDateEditPlus*>(&control)) return "date";
  if (dynamic_cast<const vcl::TMaskEdit*>(&control)) return "masked";
  if (dynamic_cast<const vcl::TCustomEdit*>(&control)) return "edit";
  if (dynamic_cast<const vcl::TRadioButton*>(&control)) return "radio";
  if (dynamic_cast<const vcl::TComboBox*>(&control)) return "combo";
  if (dynamic_cast<const vcl::TGroupBox*>(&control)) return "group";
  if (dynamic_cast<const vcl::TPanel*>(&control)) return "panel";
  if (dynamic_cast<const host::TBtnPesquisa*>(&control)) return "search";
  if (dynamic_cast<const vcl::TSpeedButton*>(&control) || dynamic_cast<const vcl::TButtonControl*>(&control))
    return "button";
  if (dynamic_cast<const vcl::TBevel*>(&control)) return "bevel";
  if (dynamic_cast<const vcl::TLabel*>(&control)) return "label";
  return "panel";
}

void write_layout(app::JsonWriter& json, const vcl::TForm& form) {
  json.begin_object();
  json.key("caption").value(form.Caption());
  json.key("width").value(form.Width());
  json.key("height").value(form.Height());
  json.key("font").begin_object();
  json.key("name").value(form.Font().Name).key("size").value(form.Font().Size).key("bold").value(form.Font().Bold);
  json.end_object();
  // Worked out once for the whole form, since each control below looks itself up in it.
  const auto tabs = app::tab_sequence(form);
  json.key("controls").begin_array();
  app::for_each_named_control(form, [&](const vcl::TControl& control) {
    json.begin_object();
    json.key("name").value(control.Name());
    json.key("kind").value(control_kind(control));
    json.key("class").value(control.ClassName());
    // Null stands for a control placed directly on the form, or one with no parent at all.
    json.key("parent");
    if (control.Parent() != nullptr && control.Parent() != &form)
      json.value(control.Parent()->Name());
    else
      json.null();
    json.key("left").value(control.Left()).key("top").value(control.Top());
    json.key("width").value(control.Width()).key("height").value(control.Height());
    json.key("caption").value(control.Caption());
    json.key("label").value(app::accessible_label(control));
    json.key("hint").value(control.Hint());
    json.key("font_size").value(control.Font().Size);
    json.key("bold").value(control.Font().Bold);
    // The mask, max_length and items keys appear only for controls of the matching class, so a
    // reader must allow for their absence.
    if (const auto* masked = dynamic_cast<const vcl::TMaskEdit*>(&control))
      json.key("mask").value(masked->EditMaskText());
    if (const auto* edit = dynamic_cast<const vcl::TCustomEdit*>(&control))
      json.key("max_length").value(edit->MaxLength());
    if (const auto* combo = dynamic_cast<const vcl::TComboBox*>(&control)) {
      json.key("items").begin_array();
      for (const auto& item : combo->Items()) json.value(item);
      json.end_array();
    }
    // Stays -1 for a control outside the tab sequence; otherwise it is the position counted from
    // 0.
    int tab_index = -1;
    for (std::size_t i = 0; i < tabs.size(); ++i)
      if (tabs[i] == &control) tab_index = static_cast<int>(i);
    json.key("tab_index").value(tab_index);
    json.key("search");
    if (const vcl::TControl* button = app::search_button_of(form, control))
      json.value(button->Name());
    else
      json.null();
    json.end_object();
  });
  json.end_array();
  json.end_object();
}

}  // namespace web
