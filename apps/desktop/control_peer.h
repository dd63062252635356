#pragma once
// One peer per kind of control of the model: how its widget is made, how
// the user's input on it reaches the model, how it shows the model's
// state and how assistive technology names it. The form view picks a
// control's kind once, from one table (peer_for), so a new kind, or a new
// concern of every kind, is added in one place.
#include <QColor>
#include <QRect>
#include <QString>

#include <functional>

#include "host/vcl/controls.h"

class QWidget;

namespace host {
class TBtnPesquisa;
}

namespace desktop {

// What the form view offers the peers of its controls.
class PeerSite {
 public:
  // Runs `action` on the model as the user's, when the focus allows it,
  // and shows the model's state afterwards.
  virtual void user_action_on(vcl::TControl& control, const std::function<void()>& action) = 0;
  virtual bool focus_allows(vcl::TControl& control) = 0;
  virtual void click_search_button(host::TBtnPesquisa& button) = 0;
  // Moves to the next (or previous) radio button of the same group,
  // selecting it, as the arrows do in a radio group.
  virtual void step_radio(vcl::TRadioButton& from, int step) = 0;
  virtual QColor colour(vcl::TColor colour) const = 0;
  // How many entries the last confirmed choice of the search button that
  // serves `control` holds (0: none).
  virtual int chosen_count(const vcl::TControl& control) const = 0;
  // The text that names `control` for assistive technology: its label
  // within its group, its caption, or what it searches.
  virtual QString accessible_label(const vcl::TControl& control) const = 0;

 protected:
  ~PeerSite() = default;
};

class ControlPeer {
 public:
  virtual ~ControlPeer() = default;
  virtual QWidget* create(vcl::TControl& control, QWidget& parent) const = 0;
  virtual void connect_input(PeerSite& /*site*/, vcl::TControl& /*control*/, QWidget& /*widget*/) const {}
  virtual void apply(PeerSite& /*site*/, vcl::TControl& /*control*/, QWidget& /*widget*/) const {}
  // The accessible name (by default the site's label) and whatever else
  // a screen reader needs of this kind.
  virtual void name(PeerSite& site, const vcl::TControl& control, QWidget& widget) const;
  // The bounds the widget takes, from the description's (scaled) ones.
  virtual QRect bounds(const QRect& designed, const QWidget& /*widget*/) const { return designed; }
};

// The peer of `control`'s kind (the most specific one the table has).
const ControlPeer& peer_for(const vcl::TControl& control);

}  // namespace desktop
