#include "apps/desktop/form_view.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

#include <cmath>

#include "apps/desktop/date_line_edit.h"
#include "apps/desktop/icons.h"
#include "apps/desktop/masked_line_edit.h"
#include "apps/desktop/qt_text.h"
#include "apps/desktop/report_actions.h"
#include "apps/desktop/selection_hints.h"
#include "apps/desktop/user_actions.h"
#include "host/fw/btn_pesquisa.h"
#include "host/fw/date_edit_plus.h"
#include "host/vcl/mask_edit.h"

namespace desktop {

namespace {

// System colours resolve through the palette the way the platform's
// colours map onto Qt's roles; fixed ones are stored 0xBBGGRR.
QColor resolve(vcl::TColor colour, const QPalette& palette) {
  switch (colour) {
    case vcl::TColor::clDefault: return {};
    case vcl::TColor::clBtnFace: return palette.color(QPalette::Button);
    case vcl::TColor::clInfoBk: return palette.color(QPalette::ToolTipBase);
    case vcl::TColor::clWindow: return palette.color(QPalette::Base);
    default: break;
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

ButtonImage image_for(const vcl::TControl& button) {
  const std::string& name = button.Name();
  if (name == "sbtPrint") return ButtonImage::Print;
  if (name == "sbtPreview") return ButtonImage::Preview;
  if (name == "sbtSalvarComo") return ButtonImage::SaveAs;
  if (name == "sbtReportEdit") return ButtonImage::Edit;
  return ButtonImage::Search;
}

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

int FormView::scaled(int design_pixels) const {
  return static_cast<int>(std::lround(design_pixels * scale_));
}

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
    QWidget* widget = create_peer(*child, parent_widget);
    widget->setObjectName(qt_text(child->Name()));
    peers_[child] = widget;
    controls_[widget] = child;
    connect_user_input(*child, *widget);
    if (auto* container = dynamic_cast<vcl::TWinControl*>(child); container != nullptr && !container->Focusable())
      build(*container, *widget);
    apply(*child);
  }
}

QWidget* FormView::create_peer(vcl::TControl& control, QWidget& parent_widget) {
  QWidget* widget = nullptr;
  if (auto* date = dynamic_cast<host::TDateEditPlus*>(&control)) {
    widget = new DateLineEdit(date->Mask(), &parent_widget);
  } else if (auto* masked = dynamic_cast<vcl::TMaskEdit*>(&control); masked != nullptr && !masked->Mask().Empty()) {
    widget = new MaskedLineEdit(masked->Mask(), &parent_widget);
  } else if (dynamic_cast<vcl::TCustomEdit*>(&control) != nullptr) {
    widget = new QLineEdit(&parent_widget);
  } else if (dynamic_cast<vcl::TRadioButton*>(&control) != nullptr) {
    auto* radio = new QRadioButton(&parent_widget);
    // Exclusivity is the model's (per parent, as Qt's would be); Qt must
    // not change a state the model did not.
    radio->setAutoExclusive(false);
    widget = radio;
  } else if (dynamic_cast<vcl::TComboBox*>(&control) != nullptr) {
    widget = new QComboBox(&parent_widget);
  } else if (dynamic_cast<vcl::TGroupBox*>(&control) != nullptr) {
    widget = new QGroupBox(&parent_widget);
  } else if (auto* panel = dynamic_cast<vcl::TPanel*>(&control)) {
    auto* frame = new QFrame(&parent_widget);
    const vcl::TBevelCut outer = panel->BevelOuter();
    const vcl::TBevelCut inner = panel->BevelInner();
    if (outer == vcl::TBevelCut::bvNone && inner == vcl::TBevelCut::bvNone) {
      frame->setFrameStyle(QFrame::NoFrame);
    } else {
      // Qt draws one bevel: the outer one shapes the edge, the inner one
      // (when both are set) shows as the mid line.
      const bool raised = (outer != vcl::TBevelCut::bvNone ? outer : inner) == vcl::TBevelCut::bvRaised;
      frame->setFrameStyle(QFrame::Panel | (raised ? QFrame::Raised : QFrame::Sunken));
      frame->setLineWidth(1);
      frame->setMidLineWidth(outer != vcl::TBevelCut::bvNone && inner != vcl::TBevelCut::bvNone ? 1 : 0);
    }
    widget = frame;
  } else if (dynamic_cast<vcl::TSpeedButton*>(&control) != nullptr) {
    auto* button = new QToolButton(&parent_widget);
    button->setAutoRaise(true);
    button->setIcon(button_icon(image_for(control)));
    widget = button;
  } else if (dynamic_cast<vcl::TButtonControl*>(&control) != nullptr) {
    widget = new QPushButton(&parent_widget);
  } else if (dynamic_cast<vcl::TLabel*>(&control) != nullptr) {
    widget = new QLabel(&parent_widget);
  } else if (dynamic_cast<vcl::TBevel*>(&control) != nullptr) {
    auto* line = new QFrame(&parent_widget);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    widget = line;
  } else {
    widget = new QWidget(&parent_widget);
  }

  auto* win = dynamic_cast<vcl::TWinControl*>(&control);
  if (win == nullptr || !win->Focusable()) {
    widget->setFocusPolicy(Qt::NoFocus);
  } else {
    widget->setFocusPolicy(win->TabStop() ? Qt::StrongFocus : Qt::ClickFocus);
    widget->installEventFilter(this);
  }
  return widget;
}

void FormView::user_action_on(vcl::TControl& control, const std::function<void()>& action) {
  vcl::TControl* target = &control;
  run_user_action([this, target, &action] {
    if (form_ != nullptr && focus_allows(*target)) action();
  });
  // The widget shows what the model kept, also when the model changed
  // nothing (Qt already changed the widget's own state).
  if (form_ != nullptr && peers_.count(target) != 0) apply(*target);
}

void FormView::connect_user_input(vcl::TControl& control, QWidget& widget) {
  if (auto* masked_edit = dynamic_cast<MaskedLineEdit*>(&widget)) {
    auto& edit = dynamic_cast<vcl::TMaskEdit&>(control);
    masked_edit->before_key = [this, &edit] { return focus_allows(edit); };
    masked_edit->on_edited = [this, &edit](const std::string& display) {
      user_action_on(edit, [&edit, display] { edit.Text(edit.Mask().TextFromDisplay(display)); });
    };
  } else if (auto* line = dynamic_cast<QLineEdit*>(&widget)) {
    auto& edit = dynamic_cast<vcl::TCustomEdit&>(control);
    QObject::connect(line, &QLineEdit::textEdited, this, [this, &edit](const QString& text) {
      user_action_on(edit, [&edit, value = model_text(text)] { edit.Text(value); });
    });
  } else if (auto* radio = dynamic_cast<QRadioButton*>(&widget)) {
    QObject::connect(radio, &QRadioButton::clicked, this,
                     [this, &control] { user_action_on(control, [&control] { control.Click(); }); });
  } else if (auto* combo = dynamic_cast<QComboBox*>(&widget)) {
    auto& box = dynamic_cast<vcl::TComboBox&>(control);
    QObject::connect(combo, &QComboBox::activated, this,
                     [this, &box](int index) { user_action_on(box, [&box, index] { box.ItemIndex(index); }); });
  } else if (auto* search = dynamic_cast<host::TBtnPesquisa*>(&control)) {
    QObject::connect(dynamic_cast<QAbstractButton*>(&widget), &QAbstractButton::clicked, this,
                     [this, search] { click_search_button(*search); });
  } else if (auto* button = dynamic_cast<QAbstractButton*>(&widget)) {
    QObject::connect(button, &QAbstractButton::clicked, this,
                     [this, &control] { user_action_on(control, [&control] { control.Click(); }); });
  }
}

void FormView::apply_geometry(const vcl::TControl& control, QWidget& widget) {
  const vcl::TRect bounds = control.Bounds();
  QRect rect(scaled(bounds.Left), scaled(bounds.Top), scaled(bounds.Width), scaled(bounds.Height));
  if (dynamic_cast<const vcl::TLabel*>(&control) != nullptr) {
    // Labels size themselves to their caption, as the platform's do.
    const QSize hint = widget.sizeHint();
    rect.setWidth(std::max(rect.width(), hint.width()));
    rect.setHeight(std::max(rect.height(), hint.height()));
  } else if (const auto* date = dynamic_cast<const DateLineEdit*>(&widget)) {
    // The date, its whole weekday and the calendar button.
    rect.setWidth(std::max(rect.width(), date->content_width(rect.height())));
  } else if (const auto* container = dynamic_cast<const vcl::TWinControl*>(&control);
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
      chosen_.erase(search);
      if (QWidget* radio = search->Associate() != nullptr ? peer(*search->Associate()) : nullptr)
        radio->setToolTip(shown_hint(*search->Associate()));
    }
    widget->setToolTip(shown_hint(control));
  }

  if (auto* masked_edit = dynamic_cast<MaskedLineEdit*>(widget)) {
    auto& edit = dynamic_cast<vcl::TMaskEdit&>(control);
    masked_edit->set_display(edit.DisplayText());
    masked_edit->setReadOnly(edit.ReadOnly());
    if (auto* date = dynamic_cast<host::TDateEditPlus*>(&control)) {
      QStringList names;
      for (const auto& name : date->NomeSemana()) names << qt_text(name);
      dynamic_cast<DateLineEdit&>(*masked_edit)
          .set_weekday(qt_text(date->WeekdayName()), resolve(date->ValidDateColor(), palette()), names);
    }
  } else if (auto* line = dynamic_cast<QLineEdit*>(widget)) {
    auto& edit = dynamic_cast<vcl::TCustomEdit&>(control);
    const QString text = qt_text(edit.Text());
    if (line->text() != text) line->setText(text);
    line->setMaxLength(edit.MaxLength() > 0 ? edit.MaxLength() : 32767);
    line->setReadOnly(edit.ReadOnly() || !edit.Enabled());
  } else if (auto* radio = dynamic_cast<QRadioButton*>(widget)) {
    auto& model_radio = dynamic_cast<vcl::TRadioButton&>(control);
    radio->setText(qt_text(model_radio.Caption()));
    radio->setChecked(model_radio.Checked());
  } else if (auto* combo = dynamic_cast<QComboBox*>(widget)) {
    auto& box = dynamic_cast<vcl::TComboBox&>(control);
    const QSignalBlocker blocker(combo);
    QStringList items;
    for (const auto& item : box.Items()) items << qt_text(item);
    QStringList current;
    for (int i = 0; i < combo->count(); ++i) current << combo->itemText(i);
    if (current != items) {
      combo->clear();
      combo->addItems(items);
    }
    combo->setCurrentIndex(box.ItemIndex());
  } else if (auto* group = dynamic_cast<QGroupBox*>(widget)) {
    group->setTitle(qt_text(control.Caption()));
  } else if (auto* label = dynamic_cast<QLabel*>(widget)) {
    label->setText(qt_text(control.Caption()));
  } else if (auto* button = dynamic_cast<QToolButton*>(widget)) {
    if (!control.Caption().empty()) button->setText(qt_text(control.Caption()));
  } else if (auto* push = dynamic_cast<QPushButton*>(widget)) {
    push->setText(qt_text(control.Caption()));
  }

  if (widget != this) {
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
  widget->setFocus(Qt::OtherFocusReason);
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
  if (chosen != chosen_.end()) return chosen->second;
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
    chosen_[&button] = *recorder.summary();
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
