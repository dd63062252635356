#pragma once
// The client area of one form of the model: a real widget (its peer) for
// every control, placed at the form description's bounds scaled by the
// screen's dpi, following the model's changes. The user's focus moves and
// edits go to the model through the dispatch boundary; the model stays the
// truth, so whatever it refuses is put back as it holds it.
#include <QWidget>

#include <string_view>
#include <unordered_map>

#include "apps/desktop/control_peer.h"
#include "host/vcl/forms.h"

namespace host {
class TBtnPesquisa;
}

namespace desktop {

class FormView : public QWidget, public PeerSite {
 public:
  FormView(vcl::TForm& form, QWidget* parent);
  ~FormView() override;
  FormView(const FormView&) = delete;
  FormView& operator=(const FormView&) = delete;

  // nullptr once the form is gone.
  vcl::TForm* form() const { return form_; }
  // Pixels of this screen per pixel of the form description.
  double scale() const { return scale_; }
  int scaled(int design_pixels) const;

  QWidget* peer(const vcl::TControl& control) const;
  QWidget* peer(std::string_view control_name) const;
  vcl::TControl* control_of(const QObject* widget) const;

  // The model changed `control` (or the form itself).
  void control_changed(vcl::TControl& control);
  // Puts Qt's focus where the model's ActiveControl is (when this form's
  // window holds the focus or nothing does).
  void focus_from_model();
  // Runs a focus move the user started and the model has not seen yet.
  void settle_focus();
  // The form is being destroyed: drop every reference to it.
  void detach();

  // Clicks the named control as the user's click on its peer does (the
  // menu entries of the tool buttons); false when it is not usable.
  bool click_control(std::string_view control_name);
  // The search button a field or a "Lista" radio button opens with F2.
  host::TBtnPesquisa* search_button_of(const vcl::TControl& control) const;
  // The size that shows every control whole.
  QSize content_size() const;

  // What the peers ask of their view.
  void user_action_on(vcl::TControl& control, const std::function<void()>& action) override;
  bool focus_allows(vcl::TControl& control) override;
  void click_search_button(host::TBtnPesquisa& button) override;
  void step_radio(vcl::TRadioButton& from, int step) override;
  QColor colour(vcl::TColor colour) const override;
  int chosen_count(const vcl::TControl& control) const override;
  QString accessible_label(const vcl::TControl& control) const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build(vcl::TWinControl& parent, QWidget& parent_widget);
  // Once every control exists: the names come from labels and groups.
  void name_controls();
  void apply(vcl::TControl& control);
  void apply_geometry(const vcl::TControl& control, QWidget& widget);
  void apply_colours(const vcl::TControl& control, QWidget& widget);
  void apply_tab_order();
  void user_focus(vcl::TWinControl& control);
  bool search_key(vcl::TControl& control);
  QString shown_hint(const vcl::TControl& control) const;
  QFont font_of(const vcl::TFont& font) const;

  vcl::TForm* form_;
  double scale_{1.0};
  std::unordered_map<const vcl::TControl*, QWidget*> peers_;
  std::unordered_map<const vcl::TControl*, const ControlPeer*> kinds_;
  std::unordered_map<const QObject*, vcl::TControl*> controls_;
  // What the last confirmed multi-select search of a button chose, shown
  // as the hint of the button and of its radio button, and how many.
  struct Chosen {
    QString summary;
    int count{0};
  };
  std::unordered_map<const vcl::TControl*, Chosen> chosen_;
  double font_points_{8.0};
  vcl::TWinControl* pending_focus_{nullptr};
  bool syncing_{false};
};

}  // namespace desktop
