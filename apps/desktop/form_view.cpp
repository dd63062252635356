#include "apps/desktop/form_view.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

#include <cmath>

#include "apps/desktop/icons.h"
#include "apps/desktop/masked_line_edit.h"
#include "apps/desktop/qt_text.h"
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

QFont model_font(const vcl::TFont& font) {
  // The form description's face is not on this machine; the size and the
  // weight are what the layout depends on.
  QFont result = QApplication::font();
  result.setPointSizeF(font.Size);
  result.setBold(font.Bold);
  return result;
}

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

FormView::FormView(vcl::TForm& form, QWidget* parent) : QWidget(parent), form_(&form) {
  const QScreen* screen = QApplication::primaryScreen();
  const double dpi = screen != nullptr ? screen->logicalDotsPerInch() : 96.0;
  scale_ = dpi / (form.PixelsPerInch() > 0 ? form.PixelsPerInch() : 96);
  setObjectName(qt_text(form.Name()));
  setFont(model_font(form.Font()));
  peers_[form_] = this;
  controls_[this] = form_;
  build(form, *this);
  apply_tab_order();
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
  if (auto* masked = dynamic_cast<vcl::TMaskEdit*>(&control); masked != nullptr && !masked->Mask().Empty()) {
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
    widget->setFont(model_font(control.Font()));
    apply_colours(control, *widget);
    widget->setToolTip(qt_text(control.Hint()));
  }

  if (auto* masked_edit = dynamic_cast<MaskedLineEdit*>(widget)) {
    auto& edit = dynamic_cast<vcl::TMaskEdit&>(control);
    masked_edit->set_display(edit.DisplayText());
    masked_edit->setReadOnly(edit.ReadOnly());
    if (auto* date = dynamic_cast<host::TDateEditPlus*>(&control))
      masked_edit->set_side_text(qt_text(date->WeekdayName()), resolve(date->ValidDateColor(), palette()));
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

bool FormView::eventFilter(QObject* watched, QEvent* event) {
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
