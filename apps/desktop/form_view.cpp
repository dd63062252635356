#include "apps/desktop/form_view.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "apps/desktop/control_peer.h"
#include "apps/desktop/qt_text.h"
#include "apps/desktop/report_actions.h"
#include "apps/desktop/selection_hints.h"
#include "apps/desktop/status_line.h"
#include "apps/desktop/user_actions.h"
#include "host/fw/btn_pesquisa.h"

namespace desktop {

namespace {

// System colours resolve through the palette the way the platform's
// colours map onto Qt's roles; fixed ones are stored 0xBBGGRR.
QColor resolve(vcl::TColor colour, const QPalette& palette) {
  switch (colour) {
    case vcl::TColor::clDefault:
      return {};
    case vcl::TColor::clBtnFace:
      return palette.color(QPalette::Button);
    case vcl::TColor::clInfoBk:
      return palette.color(QPalette::ToolTipBase);
    case vcl::TColor::clWindow:
      return palette.color(QPalette::Base);
    default:
      break;
  }
  const auto bgr = static_cast<std::uint32_t>(colour);
  return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                static_cast<int>((bgr >> 16) & 0xFF));
}

// The form description's sizes are for its 8-point face at 96 dpi, whose
// text is 13 pixels high and whose letters are 5 pixels wide on average.
constexpr double kDesignPoints = 8.0;
constexpr double kDesignTextHeight = 13.0;
constexpr double kDesignCharWidth = 5.0;

// Window controls in the order Tab visits them: depth first, each parent's
// children by their tab position.
void collect_tab_chain(const vcl::TWinControl& parent, std::vector<vcl::TWinControl*>& chain) {
  for (vcl::TWinControl* child : parent.TabList()) {
    if (child->Focusable())
      chain.push_back(child);
    else
      collect_tab_chain(*child, chain);
  }
}

}  // namespace

// The form's fonts show at the platform's default size, and every bound
// grows with that font's measures (never less than the screen's dpi asks),
// so that no caption is cut whatever face and size the desktop uses.
FormView::FormView(vcl::TForm& form, QWidget* parent) : QWidget(parent), form_(&form) {
  const QScreen* screen = QApplication::primaryScreen();
  const double dpi = screen != nullptr ? screen->logicalDotsPerInch() : 96.0;
  const double dpi_scale = dpi / (form.PixelsPerInch() > 0 ? form.PixelsPerInch() : 96);
  const double platform_points = QApplication::font().pointSizeF();
  font_points_ = platform_points > 0 ? platform_points : kDesignPoints;
  const QFontMetricsF metrics(font_of(form.Font()));
  scale_ = std::max({dpi_scale, metrics.height() / kDesignTextHeight, metrics.averageCharWidth() / kDesignCharWidth});
  setObjectName(qt_text(form.Name()));
  setFont(font_of(form.Font()));
  peers_[form_] = this;
  controls_[this] = form_;
  build(form, *this);
  name_controls();
  apply_tab_order();
  setFixedSize(content_size());
}

QFont FormView::font_of(const vcl::TFont& font) const {
  // The form description's face is not on this machine; the size (relative
  // to the description's default) and the weight are what the layout
  // depends on.
  QFont result = QApplication::font();
  result.setPointSizeF(font.Size * font_points_ / kDesignPoints);
  result.setBold(font.Bold);
  return result;
}

QSize FormView::content_size() const {
  QRect extent(0, 0, 1, 1);
  for (const auto& [control, widget] : peers_)
    if (widget != this && widget->parentWidget() == this) extent = extent.united(widget->geometry());
  const int margin = scaled(4);
  return {extent.right() + 1 + margin, extent.bottom() + 1 + margin};
}

FormView::~FormView() = default;

int FormView::scaled(int design_pixels) const { return static_cast<int>(std::lround(design_pixels * scale_)); }

QWidget* FormView::peer(const vcl::TControl& control) const {
  const auto found = peers_.find(&control);
  return found == peers_.end() ? nullptr : found->second;
}

QWidget* FormView::peer(std::string_view control_name) const {
  for (const auto& [control, widget] : peers_)
    if (control->Name() == control_name) return widget;
  return nullptr;
}

vcl::TControl* FormView::control_of(const QObject* widget) const {
  const auto found = controls_.find(widget);
  return found == controls_.end() ? nullptr : found->second;
}

void FormView::build(vcl::TWinControl& parent, QWidget& parent_widget) {
  for (vcl::TControl* child : parent.Controls()) {
    const ControlPeer& kind = peer_for(*child);
    QWidget* widget = kind.create(*child, parent_widget);
    widget->setObjectName(qt_text(child->Name()));
    auto* win = dynamic_cast<vcl::TWinControl*>(child);
    if (win == nullptr || !win->Focusable()) {
      widget->setFocusPolicy(Qt::NoFocus);
    } else {
      widget->setFocusPolicy(win->TabStop() ? Qt::StrongFocus : Qt::ClickFocus);
      widget->installEventFilter(this);
    }
    peers_[child] = widget;
    controls_[widget] = child;
    kinds_[child] = &kind;
    kind.connect_input(*this, *child, *widget);
    if (win != nullptr && !win->Focusable()) build(*win, *widget);
    apply(*child);
  }
}

void FormView::name_controls() {
  for (const auto& [control, kind] : kinds_) kind->name(*this, *control, *peers_.at(control));
}

void FormView::user_action_on(vcl::TControl& control, const std::function<void()>& action) {
  vcl::TControl* target = &control;
  const bool output = report_action_for(control.Name()) != nullptr;
  const int refusals = refusals_shown();
  run_user_action([this, target, &action] {
    if (form_ != nullptr && focus_allows(*target)) action();
  });
  // A refused output: where the last one went is not this one's news.
  if (output && refusals_shown() != refusals) show_status(this, QString());
  // The widget shows what the model kept, also when the model changed
  // nothing (Qt already changed the widget's own state).
  if (form_ != nullptr && peers_.count(target) != 0) apply(*target);
}

void FormView::apply_geometry(const vcl::TControl& control, QWidget& widget) {
  const vcl::TRect bounds = control.Bounds();
  QRect rect(scaled(bounds.Left), scaled(bounds.Top), scaled(bounds.Width), scaled(bounds.Height));
  if (const auto kind = kinds_.find(&control); kind != kinds_.end()) rect = kind->second->bounds(rect, widget);
  if (const auto* container = dynamic_cast<const vcl::TWinControl*>(&control);
      container != nullptr && !container->Focusable()) {
    // A container is never smaller than what it holds: the description
    // places a group a few pixels past its parent's edge, which would cut
    // the group's border off.
    for (const vcl::TControl* child : container->Controls()) {
      const QWidget* held = peer(*child);
      if (held == nullptr || !child->Visible()) continue;
      rect.setWidth(std::max(rect.width(), held->geometry().right() + 1 + scaled(2)));
      rect.setHeight(std::max(rect.height(), held->geometry().bottom() + 1 + scaled(2)));
    }
  }
  widget.setGeometry(rect);
}

void FormView::apply_colours(const vcl::TControl& control, QWidget& widget) {
  QPalette palette = widget.palette();
  const QColor colour = resolve(control.Color(), QApplication::palette());
  if (colour.isValid()) {
    if (dynamic_cast<QLineEdit*>(&widget) != nullptr || dynamic_cast<QComboBox*>(&widget) != nullptr) {
      palette.setColor(QPalette::Base, colour);
    } else {
      palette.setColor(QPalette::Window, colour);
      widget.setAutoFillBackground(true);
    }
  }
  widget.setPalette(palette);
}

void FormView::apply(vcl::TControl& control) {
  QWidget* widget = peer(control);
  if (widget == nullptr) return;
  const bool was_syncing = syncing_;
  syncing_ = true;
  if (widget != this) {
    widget->setFont(font_of(control.Font()));
    apply_colours(control, *widget);
    if (auto* search = dynamic_cast<const host::TBtnPesquisa*>(&control); search != nullptr && !search->Enabled()) {
      // Disabled by a switch to "Todos", which empties the list.
      if (chosen_.erase(search) != 0 && search->Associate() != nullptr) apply(*search->Associate());
    }
    widget->setToolTip(shown_hint(control));
    if (const auto kind = kinds_.find(&control); kind != kinds_.end()) kind->second->apply(*this, control, *widget);
    apply_geometry(control, *widget);
    widget->setEnabled(control.Enabled());
    widget->setVisible(control.Visible());
  }
  syncing_ = was_syncing;
}

void FormView::apply_tab_order() {
  std::vector<vcl::TWinControl*> chain;
  collect_tab_chain(*form_, chain);
  QWidget* previous = nullptr;
  for (vcl::TWinControl* control : chain) {
    QWidget* widget = peer(*control);
    if (widget == nullptr) continue;
    if (previous != nullptr) QWidget::setTabOrder(previous, widget);
    previous = widget;
  }
}

void FormView::control_changed(vcl::TControl& control) {
  if (form_ == nullptr || &control == form_) return;
  apply(control);
}

void FormView::focus_from_model() {
  if (form_ == nullptr) return;
  vcl::TWinControl* active = form_->ActiveControl();
  if (active == nullptr) {
    // Qt put the focus on a control the model has not heard of (the
    // window's first one when it opened): tell the model, as a user's move.
    QWidget* focused = QApplication::focusWidget();
    if (focused != nullptr && isAncestorOf(focused)) {
      if (auto* win = dynamic_cast<vcl::TWinControl*>(control_of(focused)); win != nullptr && win->CanFocus())
        user_focus(*win);
    }
    return;
  }
  QWidget* widget = peer(*active);
  if (widget == nullptr || QApplication::focusWidget() == widget || !widget->isEnabled()) return;
  QWidget* focused = QApplication::focusWidget();
  if (focused != nullptr && !isAncestorOf(focused) && focused != window()) return;
  pending_focus_ = nullptr;
  syncing_ = true;
  // A dialog that just closed may have left no window active (not every
  // platform gives the activation back).
  if (QApplication::activeWindow() == nullptr) window()->activateWindow();
  // The window's own focus widget stays when the window is not active.
  const bool moved = window()->focusWidget() != widget;
  widget->setFocus(Qt::OtherFocusReason);
  // The model moved the focus (a refusal names the field at fault): what
  // is there is selected, so typing replaces it.
  if (auto* line = qobject_cast<QLineEdit*>(widget); line != nullptr && moved) line->selectAll();
  syncing_ = false;
}

void FormView::user_focus(vcl::TWinControl& control) {
  pending_focus_ = &control;
  // The move runs once Qt has finished its own focus change; a key or a
  // click that comes first settles it before it is handled.
  QTimer::singleShot(0, this, [this] { settle_focus(); });
}

bool FormView::focus_allows(vcl::TControl& control) {
  settle_focus();
  if (form_ == nullptr) return false;
  // A control that takes the focus acts only once the model gave it the
  // focus: when an exit handler refused the move, the key or the click is
  // dropped, as the focus never arrived.
  auto* win = dynamic_cast<vcl::TWinControl*>(&control);
  return win == nullptr || !win->Focusable() || form_->ActiveControl() == win;
}

void FormView::settle_focus() {
  if (pending_focus_ == nullptr || form_ == nullptr) return;
  vcl::TWinControl* target = pending_focus_;
  pending_focus_ = nullptr;
  if (form_->ActiveControl() == target) return;
  if (target->CanFocus()) {
    vcl::TForm* form = form_;
    run_user_action([form, target] { form->FocusControl(target); });
  }
  focus_from_model();
}

QString FormView::shown_hint(const vcl::TControl& control) const {
  if (const auto* action = report_action_for(control.Name()))
    return hint_with_shortcut(qt_text(control.Hint()), *action);
  const vcl::TControl* button = search_button_of(control);
  if (button == nullptr) button = &control;
  const auto chosen = chosen_.find(button);
  if (chosen != chosen_.end()) return chosen->second.summary;
  return qt_text(control.Hint());
}

host::TBtnPesquisa* FormView::search_button_of(const vcl::TControl& control) const {
  for (const auto& [widget, model] : controls_) {
    auto* button = dynamic_cast<host::TBtnPesquisa*>(model);
    if (button != nullptr && button->Associate() == &control) return button;
  }
  return nullptr;
}

void FormView::click_search_button(host::TBtnPesquisa& button) {
  ChoiceRecorder recorder;
  user_action_on(button, [&button] { button.Click(); });
  if (form_ == nullptr || !recorder.summary()) return;
  if (recorder.summary()->isEmpty())
    chosen_.erase(&button);
  else
    chosen_[&button] = {*recorder.summary(), recorder.count()};
  apply(button);
  if (button.Associate() != nullptr) apply(*button.Associate());
}

// F2 on a field, or on a checked "Lista" radio button, runs its search as
// a click on the search button would.
bool FormView::search_key(vcl::TControl& control) {
  host::TBtnPesquisa* button = search_button_of(control);
  if (button == nullptr) return false;
  if (!focus_allows(control)) return true;
  if (const auto* radio = dynamic_cast<const vcl::TRadioButton*>(&control); radio != nullptr && !radio->Checked())
    return true;
  if (button->IsEnabledInChain() && button->IsVisibleInChain()) click_search_button(*button);
  return true;
}

QColor FormView::colour(vcl::TColor colour) const { return resolve(colour, palette()); }

int FormView::chosen_count(const vcl::TControl& control) const {
  const vcl::TControl* button = search_button_of(control);
  const auto chosen = chosen_.find(button != nullptr ? button : &control);
  return chosen == chosen_.end() ? 0 : chosen->second.count;
}

void FormView::step_radio(vcl::TRadioButton& from, int step) {
  if (form_ == nullptr || from.Parent() == nullptr) return;
  std::vector<vcl::TRadioButton*> group;
  for (vcl::TControl* sibling : from.Parent()->Controls())
    if (auto* radio = dynamic_cast<vcl::TRadioButton*>(sibling); radio != nullptr && radio->CanFocus())
      group.push_back(radio);
  const auto at = std::find(group.begin(), group.end(), &from);
  if (group.size() < 2 || at == group.end()) return;
  const auto count = static_cast<std::ptrdiff_t>(group.size());
  vcl::TRadioButton* target = group[static_cast<std::size_t>(((at - group.begin()) + step % count + count) % count)];
  if (peer(*target) == nullptr) return;
  // The focus moves as the user's (exit handlers may refuse it), then the
  // button is selected as a click would.
  user_focus(*target);
  user_action_on(*target, [target] { target->Click(); });
}

namespace {

// Names for the controls the form description leaves without a label.
QString unlabelled_name(const std::string& name) {
  if (name == "edtFilial") return QStringLiteral("Nome da filial");
  if (name == "cbbReportNames") return QStringLiteral("Relatório");
  return {};
}

bool overlaps_row(const vcl::TRect& a, const vcl::TRect& b) {
  return a.Top < b.Top + b.Height && b.Top < a.Top + a.Height;
}

}  // namespace

// The label of a field is the nearest one on its left in the same row of
// its parent, with no other field between them; a group's caption comes
// first ("Período de", "Horário de Administração até").
QString FormView::accessible_label(const vcl::TControl& control) const {
  const vcl::TWinControl* parent = control.Parent();
  const QString group = parent != nullptr && dynamic_cast<const vcl::TGroupBox*>(parent) != nullptr
                            ? qt_text(parent->Caption())
                            : QString();
  const auto within_group = [&group](const QString& text) {
    return group.isEmpty() ? text : group + QLatin1Char(' ') + text;
  };
  if (const auto* search = dynamic_cast<const host::TBtnPesquisa*>(&control)) {
    QString what = qt_text(search->Title());
    if (what.isEmpty() && search->Associate() != nullptr && search->Associate()->Parent() != nullptr)
      what = qt_text(search->Associate()->Parent()->Caption());
    return what.isEmpty() ? qt_text(control.Hint()) : qt_text(control.Hint()) + QLatin1Char(' ') + what;
  }
  if (dynamic_cast<const vcl::TRadioButton*>(&control) != nullptr)
    return group.isEmpty() ? qt_text(control.Caption()) : group + QStringLiteral(": ") + qt_text(control.Caption());
  if (dynamic_cast<const vcl::TSpeedButton*>(&control) != nullptr ||
      dynamic_cast<const vcl::TButtonControl*>(&control) != nullptr)
    return control.Caption().empty() ? qt_text(control.Hint()) : qt_text(control.Caption());
  if (const QString fixed = unlabelled_name(control.Name()); !fixed.isEmpty()) return fixed;
  if (parent != nullptr) {
    const vcl::TRect bounds = control.Bounds();
    const vcl::TControl* nearest = nullptr;
    for (const vcl::TControl* sibling : parent->Controls()) {
      const vcl::TRect at = sibling->Bounds();
      if (sibling == &control || !overlaps_row(at, bounds) || at.Left >= bounds.Left) continue;
      if (nearest == nullptr || at.Left > nearest->Bounds().Left) nearest = sibling;
    }
    if (nearest != nullptr && dynamic_cast<const vcl::TLabel*>(nearest) != nullptr)
      return within_group(qt_text(nearest->Caption()));
  }
  if (!control.Hint().empty()) return qt_text(control.Hint());
  return group;
}

bool FormView::click_control(std::string_view control_name) {
  if (form_ == nullptr) return false;
  vcl::TControl* control = nullptr;
  for (const auto& [widget, model] : controls_)
    if (model->Name() == control_name) control = model;
  if (control == nullptr || !control->IsEnabledInChain() || !control->IsVisibleInChain()) return false;
  user_action_on(*control, [control] { control->Click(); });
  return true;
}

bool FormView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && form_ != nullptr) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_F2 && key->modifiers() == Qt::NoModifier) {
      if (vcl::TControl* control = control_of(watched); control != nullptr && search_key(*control)) return true;
    }
  }
  if (event->type() == QEvent::FocusIn && form_ != nullptr && !syncing_ && !in_user_action()) {
    // Qt hands the focus on to a hidden widget while it hides the focused
    // one (the window being minimized): no move of the user's.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget != nullptr && !widget->isVisible()) return QWidget::eventFilter(watched, event);
    if (auto* win = dynamic_cast<vcl::TWinControl*>(control_of(watched))) {
      if (form_->ActiveControl() != win) user_focus(*win);
    }
  }
  return QWidget::eventFilter(watched, event);
}

void FormView::detach() {
  form_ = nullptr;
  pending_focus_ = nullptr;
  peers_.clear();
  controls_.clear();
}

}  // namespace desktop
