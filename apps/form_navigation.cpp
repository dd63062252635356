/*
 * Answers three questions about a form by walking its controls, and keeps no state between calls:
 * where Tab stops, which search button serves a field, and what a field is called. The first
 * recurses through the tab lists, the second scans the named components with
 * for_each_named_control, and the third reads captions, hints and the positions of the siblings.
 */
#include "apps/form_navigation.h"

#include "host/fw/btn_pesquisa.h"

namespace app {

namespace {

// A focusable control is not descended into, even when it is no tab stop itself. One that can not
// take the focus counts as a container, and its own tab list goes in at its place.
void add_tab_stops(const vcl::TWinControl& parent, std::vector<vcl::TWinControl*>& out) {
  for (vcl::TWinControl* child : parent.TabList()) {
    if (child->Focusable()) {
      if (child->TabStop()) out.push_back(child);
    } else {
      add_tab_stops(*child, out);
    }
  }
}

// The ranges are half-open: beside a control with Top 10 and Height 20, one at Top 29 shares the
// row and one at Top 30 does not.
bool overlaps_row(const vcl::TRect& a, const vcl::TRect& b) {
  return a.Top < b.Top + b.Height && b.Top < a.Top + a.Height;
}

// The label a field shows on the form: the nearest label on its left in the
// same row of its parent, after its group's caption.
}  // namespace

std::string accessible_label(const vcl::TControl& control) {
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
    // Siblings of every kind competed above, so an edit between a label and this control hides the
    // label, and the hint or the group's caption is used instead.
    if (nearest != nullptr && dynamic_cast<const vcl::TLabel*>(nearest) != nullptr)
      return group.empty() ? nearest->Caption() : group + " " + nearest->Caption();
  }
  if (!control.Hint().empty()) return control.Hint();
  return group;
}

std::vector<vcl::TWinControl*> tab_sequence(const vcl::TWinControl& form) {
  std::vector<vcl::TWinControl*> out;
  add_tab_stops(form, out);
  return out;
}

vcl::TControl* search_button_of(const vcl::TComponent& form, const vcl::TControl& control) {
  vcl::TControl* found = nullptr;
  for_each_named_control(form, [&](const vcl::TControl& candidate) {
    const auto* button = dynamic_cast<const host::TBtnPesquisa*>(&candidate);
    // The visitor can not stop the walk, so the test on `found` keeps the first match in creation
    // order.
    if (found == nullptr && button != nullptr && button->Associate() == &control)
      found = const_cast<host::TBtnPesquisa*>(button);
  });
  return found;
}

}  // namespace app
