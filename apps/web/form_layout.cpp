#include "apps/web/form_layout.h"

#include "host/fw/btn_pesquisa.h"
#include "host/fw/date_edit_plus.h"
#include "host/vcl/controls.h"
#include "host/vcl/mask_edit.h"

namespace web {

namespace {

template <class F>
void each_control(const vcl::TComponent& owner, const F& visit) {
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    const vcl::TComponent& component = owner.Components(i);
    if (const auto* control = dynamic_cast<const vcl::TControl*>(&component); control && !control->Name().empty())
      visit(*control);
    each_control(component, visit);
  }
}

void add_tab_stops(const vcl::TWinControl& parent, std::vector<vcl::TWinControl*>& out) {
  for (vcl::TWinControl* child : parent.TabList()) {
    if (child->Focusable()) {
      if (child->TabStop()) out.push_back(child);
    } else {
      add_tab_stops(*child, out);
    }
  }
}

bool overlaps_row(const vcl::TRect& a, const vcl::TRect& b) {
  return a.Top < b.Top + b.Height && b.Top < a.Top + a.Height;
}

// The label a field shows on the form: the nearest label on its left in the
// same row of its parent, after its group's caption.
std::string label_of(const vcl::TControl& control) {
  const vcl::TWinControl* parent = control.Parent();
  const std::string group =
      parent != nullptr && dynamic_cast<const vcl::TGroupBox*>(parent) != nullptr ? parent->Caption() : std::string();
  if (dynamic_cast<const vcl::TRadioButton*>(&control) != nullptr)
    return group.empty() ? control.Caption() : group + ": " + control.Caption();
  if (const auto* search = dynamic_cast<const host::TBtnPesquisa*>(&control)) {
    std::string what = search->Title();
    if (what.empty() && search->Associate() != nullptr && search->Associate()->Parent() != nullptr)
      what = search->Associate()->Parent()->Caption();
    return what.empty() ? control.Hint() : control.Hint() + " " + what;
  }
  if (dynamic_cast<const vcl::TSpeedButton*>(&control) != nullptr ||
      dynamic_cast<const vcl::TButtonControl*>(&control) != nullptr)
    return control.Caption().empty() ? control.Hint() : control.Caption();
  if (control.Name() == "edtFilial") return "Nome da filial";
  if (control.Name() == "cbbReportNames") return "Relatório";
  if (parent != nullptr) {
    const vcl::TRect bounds = control.Bounds();
    const vcl::TControl* nearest = nullptr;
    for (const vcl::TControl* sibling : parent->Controls()) {
      const vcl::TRect at = sibling->Bounds();
      if (sibling == &control || !overlaps_row(at, bounds) || at.Left >= bounds.Left) continue;
      if (nearest == nullptr || at.Left > nearest->Bounds().Left) nearest = sibling;
    }
    if (nearest != nullptr && dynamic_cast<const vcl::TLabel*>(nearest) != nullptr)
      return group.empty() ? nearest->Caption() : group + " " + nearest->Caption();
  }
  if (!control.Hint().empty()) return control.Hint();
  return group;
}

}  // namespace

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

std::vector<vcl::TWinControl*> tab_sequence(const vcl::TWinControl& form) {
  std::vector<vcl::TWinControl*> out;
  add_tab_stops(form, out);
  return out;
}

vcl::TControl* search_button_of(const vcl::TComponent& form, const vcl::TControl& control) {
  vcl::TControl* found = nullptr;
  each_control(form, [&](const vcl::TControl& candidate) {
    const auto* button = dynamic_cast<const host::TBtnPesquisa*>(&candidate);
    if (found == nullptr && button != nullptr && button->Associate() == &control)
      found = const_cast<host::TBtnPesquisa*>(button);
  });
  return found;
}

void write_layout(app::JsonWriter& json, const vcl::TForm& form) {
  json.begin_object();
  json.key("caption").value(form.Caption());
  json.key("width").value(form.Width());
  json.key("height").value(form.Height());
  json.key("font").begin_object();
  json.key("name").value(form.Font().Name).key("size").value(form.Font().Size).key("bold").value(form.Font().Bold);
  json.end_object();
  const auto tabs = tab_sequence(form);
  json.key("controls").begin_array();
  each_control(form, [&](const vcl::TControl& control) {
    json.begin_object();
    json.key("name").value(control.Name());
    json.key("kind").value(control_kind(control));
    json.key("class").value(control.ClassName());
    json.key("parent");
    if (control.Parent() != nullptr && control.Parent() != &form)
      json.value(control.Parent()->Name());
    else
      json.null();
    json.key("left").value(control.Left()).key("top").value(control.Top());
    json.key("width").value(control.Width()).key("height").value(control.Height());
    json.key("caption").value(control.Caption());
    json.key("label").value(label_of(control));
    json.key("hint").value(control.Hint());
    json.key("font_size").value(control.Font().Size);
    json.key("bold").value(control.Font().Bold);
    if (const auto* masked = dynamic_cast<const vcl::TMaskEdit*>(&control))
      json.key("mask").value(masked->EditMaskText());
    if (const auto* edit = dynamic_cast<const vcl::TCustomEdit*>(&control))
      json.key("max_length").value(edit->MaxLength());
    if (const auto* combo = dynamic_cast<const vcl::TComboBox*>(&control)) {
      json.key("items").begin_array();
      for (const auto& item : combo->Items()) json.value(item);
      json.end_array();
    }
    int tab_index = -1;
    for (std::size_t i = 0; i < tabs.size(); ++i)
      if (tabs[i] == &control) tab_index = static_cast<int>(i);
    json.key("tab_index").value(tab_index);
    json.key("search");
    if (const vcl::TControl* button = search_button_of(form, control))
      json.value(button->Name());
    else
      json.null();
    json.end_object();
  });
  json.end_array();
  json.end_object();
}

}  // namespace web
