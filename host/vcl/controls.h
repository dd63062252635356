#pragma once
// Controls of the component model. Properties follow one pattern: Name()
// reads, Name(value) writes; a write that changes what a user sees tells
// the front-end through the application's observer.
#include <stdexcept>
#include <string>
#include <vector>

#include "component.h"
#include "graphics.h"

namespace vcl {

class TWinControl;
class TForm;

class TControl : public TComponent {
 public:
  TControl(TComponent* AOwner, std::string name = {});
  ~TControl() override;
  std::string ClassName() const override { return "TControl"; }

  TWinControl* Parent() const { return parent_; }
  void Parent(TWinControl* value);
  TForm* ParentForm() const;  // the form this control sits on, or nullptr

  TRect Bounds() const { return bounds_; }
  void SetBounds(int left, int top, int width, int height);
  int Left() const { return bounds_.Left; }
  int Top() const { return bounds_.Top; }
  int Width() const { return bounds_.Width; }
  int Height() const { return bounds_.Height; }
  void Width(int value);
  void Height(int value);
  void Top(int value);
  void Left(int value);

  // The control's own flag; a control is usable only when it and every
  // parent are enabled (see IsEnabledInChain).
  bool Enabled() const { return enabled_; }
  void Enabled(bool value);
  bool IsEnabledInChain() const;
  bool Visible() const { return visible_; }
  void Visible(bool value);
  bool IsVisibleInChain() const;  // shown: it and all parents visible

  TColor Color() const { return color_; }
  void Color(TColor value);
  const TFont& Font() const { return font_; }
  void Font(const TFont& value);
  const std::string& Hint() const { return hint_; }
  void Hint(std::string value) { hint_ = std::move(value); }
  TAlign Align() const { return align_; }
  void Align(TAlign value) { align_ = value; }

  // The caption of labels, groups, panels, buttons; the text of edits.
  virtual std::string Text() const { return caption_; }
  virtual void Text(const std::string& value);
  std::string Caption() const { return Text(); }
  void Caption(const std::string& value) { Text(value); }

  TNotifyEvent OnClick;
  // A user's click: runs OnClick where the control is usable. Edits and
  // buttons override to do their own work first.
  virtual void Click();

 protected:
  void Changed();  // tells the front-end that something visible changed
  // Sets the own visible flag without telling anyone (construction only).
  void InitVisible(bool value) { visible_ = value; }

 private:
  friend class TWinControl;  // orphans its children when it dies first
  TWinControl* parent_{nullptr};
  TRect bounds_{};
  bool enabled_{true};
  bool visible_{true};
  TColor color_{TColor::clDefault};
  TFont font_{};
  std::string hint_;
  TAlign align_{TAlign::alNone};
  std::string caption_;
};

// A control that can hold the focus and other controls.
class TWinControl : public TControl {
 public:
  TWinControl(TComponent* AOwner, std::string name = {});
  ~TWinControl() override;
  std::string ClassName() const override { return "TWinControl"; }

  // Children in insertion order (not owned: the owner tree owns them).
  const std::vector<TControl*>& Controls() const { return controls_; }
  int ControlCount() const { return static_cast<int>(controls_.size()); }

  // -1 until set; children without a stored position follow those with one,
  // in insertion order.
  int TabOrder() const { return tab_order_; }
  void TabOrder(int value);
  bool TabStop() const { return tab_stop_; }
  void TabStop(bool value) { tab_stop_ = value; }
  // Window controls of this parent in tab order.
  std::vector<TWinControl*> TabList() const;

  // Whether this kind of control takes the focus at all (containers and
  // display-only controls don't keep it themselves).
  virtual bool Focusable() const { return false; }
  // Focusable, on a form, and enabled and visible all the way up.
  bool CanFocus() const;
  // Moves the focus here; exit handlers of what loses it run first.
  // Throws EInvalidOperation when the control can't take the focus.
  void SetFocus();
  bool Focused() const;
  bool ContainsControl(const TControl& control) const;  // this or a descendant

  TNotifyEvent OnEnter;
  TNotifyEvent OnExit;

 private:
  friend class TControl;
  friend class TForm;
  void InsertControl(TControl& control);
  void RemoveControl(TControl& control);
  std::vector<TControl*> controls_;
  int tab_order_{-1};
  bool tab_stop_{true};
};

class TGraphicControl : public TControl {
 public:
  using TControl::TControl;
  std::string ClassName() const override { return "TGraphicControl"; }
};

class TLabel : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  std::string ClassName() const override { return "TLabel"; }
};

class TBevel : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  std::string ClassName() const override { return "TBevel"; }
};

// A tool-bar button: clicked, never focused.
class TSpeedButton : public TGraphicControl {
 public:
  using TGraphicControl::TGraphicControl;
  std::string ClassName() const override { return "TSpeedButton"; }
};

class TPanel : public TWinControl {
 public:
  using TWinControl::TWinControl;
  std::string ClassName() const override { return "TPanel"; }
  TBevelCut BevelInner() const { return bevel_inner_; }
  void BevelInner(TBevelCut value) { bevel_inner_ = value; }
  TBevelCut BevelOuter() const { return bevel_outer_; }
  void BevelOuter(TBevelCut value) { bevel_outer_ = value; }

 private:
  TBevelCut bevel_inner_{TBevelCut::bvNone};
  TBevelCut bevel_outer_{TBevelCut::bvRaised};
};

class TGroupBox : public TWinControl {
 public:
  using TWinControl::TWinControl;
  std::string ClassName() const override { return "TGroupBox"; }
};

// A focusable button (dialog buttons, search buttons).
class TButtonControl : public TWinControl {
 public:
  using TWinControl::TWinControl;
  std::string ClassName() const override { return "TButtonControl"; }
  bool Focusable() const override { return true; }
};

// In a group only the checked button is a tab stop (Tab enters the group
// on its choice, the arrows move within it): checking makes the button
// one and its siblings none.
class TRadioButton : public TWinControl {
 public:
  TRadioButton(TComponent* AOwner, std::string name = {});
  std::string ClassName() const override { return "TRadioButton"; }
  bool Focusable() const override { return true; }

  bool Checked() const { return checked_; }
  // Checking unchecks the other radio buttons of the same parent and runs
  // OnClick; setting the state it already has does nothing.
  void Checked(bool value);
  // A user's click checks the button (no effect when already checked).
  void Click() override;

 private:
  bool checked_{false};
};

class TCustomEdit : public TWinControl {
 public:
  using TWinControl::TWinControl;
  std::string ClassName() const override { return "TCustomEdit"; }
  bool Focusable() const override { return true; }

  std::string Text() const override { return text_; }
  // Runs OnChange when the text differs from before.
  void Text(const std::string& value) override;
  int MaxLength() const { return max_length_; }  // 0: no limit
  void MaxLength(int value) { max_length_ = value; }
  bool ReadOnly() const { return read_only_; }
  void ReadOnly(bool value) { read_only_ = value; }

  // The user empties the field, then types `keys`: the text is what that
  // leaves (edits with a mask apply it), and emptying a non-empty field is a
  // change of its own (OnChange), even when the same text is typed again.
  // Used by front-ends and the scripted driver.
  virtual void TypeText(const std::string& keys);

  TNotifyEvent OnChange;

 protected:
  // Sets the stored text without any mask processing; OnChange if changed.
  void StoreText(const std::string& value);

 private:
  std::string text_;
  int max_length_{0};
  bool read_only_{false};
};

class TEdit : public TCustomEdit {
 public:
  using TCustomEdit::TCustomEdit;
  std::string ClassName() const override { return "TEdit"; }
};

class TComboBox : public TWinControl {
 public:
  using TWinControl::TWinControl;
  std::string ClassName() const override { return "TComboBox"; }
  bool Focusable() const override { return true; }
  const std::vector<std::string>& Items() const { return items_; }
  void Items(std::vector<std::string> value);
  int ItemIndex() const { return item_index_; }  // -1: none
  void ItemIndex(int value);                     // runs OnChange when it changes
  std::string Text() const override;             // the selected item, or ""
  // Selects the item with this text; none matches: no selection.
  void Text(const std::string& value) override;
  TNotifyEvent OnChange;

 private:
  std::vector<std::string> items_;
  int item_index_{-1};
};

struct EInvalidOperation : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace vcl
