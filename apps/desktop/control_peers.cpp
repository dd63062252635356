// The kinds of control the desktop shows, each with its own peer, and the
// table that picks one.
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolButton>

#include <utility>
#include <vector>

#include "apps/desktop/control_peer.h"
#include "apps/desktop/date_line_edit.h"
#include "apps/desktop/icons.h"
#include "apps/desktop/masked_line_edit.h"
#include "apps/desktop/qt_text.h"
#include "host/fw/btn_pesquisa.h"
#include "host/fw/date_edit_plus.h"
#include "host/vcl/mask_edit.h"

namespace desktop {

// An empty label leaves the widget's present accessible name alone instead of wiping it.
void ControlPeer::name(PeerSite& site, const vcl::TControl& control, QWidget& widget) const {
  const QString label = site.accessible_label(control);
  if (!label.isEmpty()) widget.setAccessibleName(label);
}

namespace {

// A key handler of a widget's own, for what the widget's class does not do.
class KeyHook final : public QObject {
 public:
  // Made a child of the widget it watches, so it is deleted with it; that is why callers can
  // create one with new and keep no pointer.
  KeyHook(QWidget& widget, std::function<bool(const QKeyEvent&)> handle)
      : QObject(&widget), handle_(std::move(handle)) {
    widget.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // True from the handler swallows the key press before the widget sees it; false lets it take
    // its normal way.
    if (event->type() == QEvent::KeyPress && handle_(*static_cast<QKeyEvent*>(event))) return true;
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<bool(const QKeyEvent&)> handle_;
};

// ---- fields

class EditPeer : public ControlPeer {
 public:
  QWidget* create(vcl::TControl& /*control*/, QWidget& parent) const override { return new QLineEdit(&parent); }
  void connect_input(PeerSite& site, vcl::TControl& control, QWidget& widget) const override {
    auto& edit = static_cast<vcl::TCustomEdit&>(control);
    // textEdited fires for the user's typing and not for setText, so apply can write the field
    // without echoing into the model. The lambda keeps references to the site and the control:
    // both must live as long as the widget, whose end also ends the connection.
    QObject::connect(static_cast<QLineEdit*>(&widget), &QLineEdit::textEdited, &widget,
                     [&site, &edit](const QString& text) {
                       site.user_action_on(edit, [&edit, value = model_text(text)] { edit.Text(value); });
                     });
  }
  void apply(PeerSite& /*site*/, vcl::TControl& control, QWidget& widget) const override {
    auto& edit = static_cast<vcl::TCustomEdit&>(control);
    auto& line = static_cast<QLineEdit&>(widget);
    const QString text = qt_text(edit.Text());
    // Written only when it differs: setText moves the cursor to the end and drops the selection,
    // which would disturb the user if each refresh did it.
    if (line.text() != text) line.setText(text);
    // A MaxLength of zero or less means no limit in the model; 32767 is QLineEdit's own default,
    // so a limit set earlier is lifted again.
    line.setMaxLength(edit.MaxLength() > 0 ? edit.MaxLength() : 32767);
    line.setReadOnly(edit.ReadOnly() || !edit.Enabled());
  }
};

// Serves fields with an input mask. The widget gets the mask when it is created; apply passes on
// only the display text and the read-only state.
class MaskPeer : public ControlPeer {
 public:
  QWidget* create(vcl::TControl& control, QWidget& parent) const override {
    return new MaskedLineEdit(static_cast<vcl::TMaskEdit&>(control).Mask(), &parent);
  }
  void connect_input(PeerSite& site, vcl::TControl& control, QWidget& widget) const override {
    auto& edit = static_cast<vcl::TMaskEdit&>(control);
    auto& masked = static_cast<MaskedLineEdit&>(widget);
    masked.before_key = [&site, &edit] { return site.focus_allows(edit); };
    masked.on_edited = [&site, &edit](const std::string& display) {
      // The widget reports the text as displayed, while the model is given the text the mask
      // extracts from it; apply goes the other way through DisplayText. The display is captured by
      // value, so the action does not lean on the signal's argument.
      site.user_action_on(edit, [&edit, display] { edit.Text(edit.Mask().TextFromDisplay(display)); });
    };
  }
  void apply(PeerSite& /*site*/, vcl::TControl& control, QWidget& widget) const override {
    auto& edit = static_cast<vcl::TMaskEdit&>(control);
    auto& masked = static_cast<MaskedLineEdit&>(widget);
    masked.set_display(edit.DisplayText());
    masked.setReadOnly(edit.ReadOnly());
  }
};

// Inherits connect_input from MaskPeer, which casts the widget to MaskedLineEdit, so whatever
// create returns here must remain one.
class DatePeer final : public MaskPeer {
 public:
  QWidget* create(vcl::TControl& control, QWidget& parent) const override {
    return new DateLineEdit(static_cast<host::TDateEditPlus&>(control).Mask(), &parent);
  }
  void apply(PeerSite& site, vcl::TControl& control, QWidget& widget) const override {
    // The masked text and read-only state come from the base; this override adds only the weekday
    // part.
    MaskPeer::apply(site, control, widget);
    auto& date = static_cast<host::TDateEditPlus&>(control);
    QStringList names;
    for (const auto& name : date.NomeSemana()) names << qt_text(name);
    static_cast<DateLineEdit&>(widget).set_weekday(qt_text(date.WeekdayName()), site.colour(date.ValidDateColor()),
                                                   names);
  }
  void name(PeerSite& site, const vcl::TControl& control, QWidget& widget) const override {
    ControlPeer::name(site, control, widget);
    // The button is a widget of its own and needs its own name: for a field labelled "Data" it is
    // "Calendário: Data".
    static_cast<DateLineEdit&>(widget).calendar_button().setAccessibleName(QStringLiteral("Calendário: ") +
                                                                           site.accessible_label(control));
  }
  // The date, its whole weekday and the calendar button.
  QRect bounds(const QRect& designed, const QWidget& widget) const override {
    QRect rect = designed;
    // The width only grows: 80 designed with content needing 130 gives 130, while 200 designed
    // stays 200. The height is left as designed.
    rect.setWidth(std::max(rect.width(), static_cast<const DateLineEdit&>(widget).content_width(rect.height())));
    return rect;
  }
};

// ---- choices

// A radio button's own interface for assistive technology: Qt announces a
// radio button that is not auto-exclusive as a check box, and the model
// keeps the exclusivity here, not Qt.
class RadioAccessible final : public QAccessibleWidget {
 public:
  explicit RadioAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::RadioButton) {}

  QAccessible::State state() const override {
    // The base class reports only what holds for widgets in general, so the two check flags are
    // added from the button.
    QAccessible::State state = QAccessibleWidget::state();
    state.checkable = true;
    state.checked = button().isChecked();
    return state;
  }
  QString text(QAccessible::Text kind) const override {
    // Used only while no accessible name is set; the mnemonic mark is dropped, so "&Lista" is read
    // as "Lista".
    if (kind == QAccessible::Name && button().accessibleName().isEmpty())
      return button().text().remove(QLatin1Char('&'));
    return QAccessibleWidget::text(kind);
  }
  QStringList actionNames() const override { return {QAccessibleActionInterface::pressAction()}; }
  void doAction(const QString& action) override {
    // Goes through click(), which emits clicked, so a press by assistive technology takes the same
    // path to the model as the mouse.
    if (action == QAccessibleActionInterface::pressAction()) button().click();
  }

 private:
  QRadioButton& button() const { return *static_cast<QRadioButton*>(widget()); }
};

// Dynamic property that marks the radio buttons RadioPeer creates; radio_interface goes by it.
constexpr const char* kModelRadio = "vmqModelRadio";

QAccessibleInterface* radio_interface(const QString& class_name, QObject* object) {
  // Returning null declines the object, and Qt goes on to its other factories, so radio buttons
  // without the mark keep their usual interface. ModelRadioButton has no Q_OBJECT, hence its
  // meta-object still gives the name QRadioButton tested here.
  if (class_name != QLatin1String("QRadioButton") || !object->property(kModelRadio).toBool()) return nullptr;
  return new RadioAccessible(static_cast<QWidget*>(object));
}

// The whole of its bounds takes the click, as the platform the form was
// described for does, not only the circle and the caption.
class ModelRadioButton final : public QRadioButton {
 public:
  using QRadioButton::QRadioButton;

 protected:
  bool hitButton(const QPoint& at) const override { return rect().contains(at); }
};

class RadioPeer final : public ControlPeer {
 public:
  QWidget* create(vcl::TControl& /*control*/, QWidget& parent) const override {
    // A function-local static is initialised once, so the factory is installed a single time
    // however many radio buttons are made.
    static const bool installed = [] {
      QAccessible::installFactory(radio_interface);
      return true;
    }();
    (void)installed;
    auto* radio = new ModelRadioButton(&parent);
    // Exclusivity is the model's (per parent, as Qt's would be); Qt must
    // not change a state the model did not.
    radio->setAutoExclusive(false);
    // Without this mark radio_interface would decline the widget and it would be announced as a
    // check box.
    radio->setProperty(kModelRadio, true);
    return radio;
  }
  void connect_input(PeerSite& site, vcl::TControl& control, QWidget& widget) const override {
    // With Qt's exclusivity off, clicking a checked radio button unchecks it in the widget; the
    // site showing the model's state after the action puts that right. clicked is not emitted by
    // setChecked, so apply does not come back here.
    QObject::connect(static_cast<QRadioButton*>(&widget), &QRadioButton::clicked, &widget,
                     [&site, &control] { site.user_action_on(control, [&control] { control.Click(); }); });
    auto& radio = static_cast<vcl::TRadioButton&>(control);
    // The arrows select within the group, as the platform's radio groups do.
    new KeyHook(widget, [&site, &radio](const QKeyEvent& key) {
      // Arrows on the numeric keypad carry KeypadModifier and must count; with Shift, Ctrl or Alt
      // the key is left to the widget.
      if (key.modifiers() != Qt::NoModifier && key.modifiers() != Qt::KeypadModifier) return false;
      if (key.key() == Qt::Key_Down || key.key() == Qt::Key_Right) {
        // The key is reported as handled, since QAbstractButton has its own use for arrows and
        // would move the focus as well.
        site.step_radio(radio, 1);
        return true;
      }
      if (key.key() == Qt::Key_Up || key.key() == Qt::Key_Left) {
        site.step_radio(radio, -1);
        return true;
      }
      return false;
    });
  }
  void apply(PeerSite& site, vcl::TControl& control, QWidget& widget) const override {
    auto& model = static_cast<vcl::TRadioButton&>(control);
    auto& radio = static_cast<QRadioButton&>(widget);
    // How many the list holds, in sight beside "Lista".
    const int chosen = model.Checked() ? site.chosen_count(control) : 0;
    QString text = qt_text(model.Caption());
    // A checked "Lista" with 3 entries chosen shows "Lista (3)"; unchecked, or with none chosen,
    // it shows the bare caption.
    const QString count = chosen > 0 ? QStringLiteral(" (%1)").arg(QLocale().toString(chosen)) : QString();
    radio.setText(text + count);
    // Heard as seen: the count is part of the name too.
    if (const QString label = site.accessible_label(control); !label.isEmpty()) radio.setAccessibleName(label + count);
    radio.setChecked(model.Checked());
    // Tab stops on the group's choice only.
    radio.setFocusPolicy(model.TabStop() ? Qt::StrongFocus : Qt::ClickFocus);
  }
};

class ComboPeer final : public ControlPeer {
 public:
  QWidget* create(vcl::TControl& /*control*/, QWidget& parent) const override { return new QComboBox(&parent); }
  // On Linux a combo box is named by its value, and its label reaches a
  // screen reader only through the label relation: a field the form shows
  // without a label gets one of its own, out of sight.
  void name(PeerSite& site, const vcl::TControl& control, QWidget& widget) const override {
    ControlPeer::name(site, control, widget);
    QWidget* parent = widget.parentWidget();
    const QString label = widget.accessibleName();
    // Without a name there is nothing to put in a label, and without a parent nowhere to place it.
    if (parent == nullptr || label.isEmpty()) return;
    for (auto* sibling : parent->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
      if (sibling->buddy() == &widget) return;
    // Reached only when no direct sibling label has the combo box as its buddy. A label made by an
    // earlier call is found by that search, so calling name again adds no second one. The parent
    // owns the new label.
    auto* buddy = new QLabel(label, parent);
    buddy->setObjectName(widget.objectName() + QStringLiteral("Label"));
    buddy->setBuddy(&widget);
    buddy->hide();
  }
  void connect_input(PeerSite& site, vcl::TControl& control, QWidget& widget) const override {
    auto& box = static_cast<vcl::TComboBox&>(control);
    // activated reports the user's choice, even of the entry already current, and stays silent for
    // setCurrentIndex.
    QObject::connect(static_cast<QComboBox*>(&widget), &QComboBox::activated, &widget,
                     [&site, &box](int index) { site.user_action_on(box, [&box, index] { box.ItemIndex(index); }); });
  }
  void apply(PeerSite& /*site*/, vcl::TControl& control, QWidget& widget) const override {
    auto& box = static_cast<vcl::TComboBox&>(control);
    auto& combo = static_cast<QComboBox&>(widget);
    // Clearing and refilling passes through other current indexes; blocked, none of them is
    // reported as a change.
    const QSignalBlocker blocker(&combo);
    QStringList items;
    for (const auto& item : box.Items()) items << qt_text(item);
    QStringList current;
    for (int i = 0; i < combo.count(); ++i) current << combo.itemText(i);
    // An unchanged list stays in place, so an ordinary refresh does not reset it.
    if (current != items) {
      combo.clear();
      combo.addItems(items);
    }
    // Set after the items, because an index is valid only against the new list; -1 leaves nothing
    // selected.
    combo.setCurrentIndex(box.ItemIndex());
  }
};

// ---- buttons

ButtonImage image_for(const vcl::TControl& button) {
  // The picture hangs on the control's exact name, case included. A name not listed gets the
  // search picture, so a button that needs another one must be added here.
  const std::string& name = button.Name();
  if (name == "sbtPrint") return ButtonImage::Print;
  if (name == "sbtPreview") return ButtonImage::Preview;
  if (name == "sbtSalvarComo") return ButtonImage::SaveAs;
  if (name == "sbtReportEdit") return ButtonImage::Edit;
  return ButtonImage::Search;
}

// A flat tool button with a picture. SearchButtonPeer shares its creation and caption and replaces
// only what a click does.
class SpeedButtonPeer : public ControlPeer {
 public:
  QWidget* create(vcl::TControl& control, QWidget& parent) const override {
    auto* button = new QToolButton(&parent);
    button->setAutoRaise(true);
    button->setIcon(button_icon(image_for(control)));
    return button;
  }
  void connect_input(PeerSite& site, vcl::TControl& control, QWidget& widget) const override {
    QObject::connect(static_cast<QAbstractButton*>(&widget), &QAbstractButton::clicked, &widget,
                     [&site, &control] { site.user_action_on(control, [&control] { control.Click(); }); });
  }
  void apply(PeerSite& /*site*/, vcl::TControl& control, QWidget& widget) const override {
    // Without a caption the text is not touched and the button is shown by its icon.
    if (!control.Caption().empty()) static_cast<QToolButton&>(widget).setText(qt_text(control.Caption()));
  }
};

class SearchButtonPeer final : public SpeedButtonPeer {
 public:
  void connect_input(PeerSite& site, vcl::TControl& control, QWidget& widget) const override {
    // Replaces the base's connection and does not call it, or one click would run the control's
    // Click as well. It also bypasses user_action_on, so any check of the focus is up to
    // click_search_button.
    auto& search = static_cast<host::TBtnPesquisa&>(control);
    QObject::connect(static_cast<QAbstractButton*>(&widget), &QAbstractButton::clicked, &widget,
                     [&site, &search] { site.click_search_button(search); });
  }
};

class PushButtonPeer final : public ControlPeer {
 public:
  QWidget* create(vcl::TControl& /*control*/, QWidget& parent) const override { return new QPushButton(&parent); }
  void connect_input(PeerSite& site, vcl::TControl& control, QWidget& widget) const override {
    QObject::connect(static_cast<QAbstractButton*>(&widget), &QAbstractButton::clicked, &widget,
                     [&site, &control] { site.user_action_on(control, [&control] { control.Click(); }); });
  }
  void apply(PeerSite& /*site*/, vcl::TControl& control, QWidget& widget) const override {
    // Copied even when empty, unlike a speed button's caption: there is no icon here to stand in
    // for it.
    static_cast<QPushButton&>(widget).setText(qt_text(control.Caption()));
  }
};

// ---- what only shows

class GroupPeer final : public ControlPeer {
 public:
  QWidget* create(vcl::TControl& /*control*/, QWidget& parent) const override { return new QGroupBox(&parent); }
  void apply(PeerSite& /*site*/, vcl::TControl& control, QWidget& widget) const override {
    static_cast<QGroupBox&>(widget).setTitle(qt_text(control.Caption()));
  }
  // Left empty on purpose: a group box is already announced by its title, which apply keeps
  // current.
  void name(PeerSite& /*site*/, const vcl::TControl& /*control*/, QWidget& /*widget*/) const override {}
};

class PanelPeer final : public ControlPeer {
 public:
  QWidget* create(vcl::TControl& control, QWidget& parent) const override {
    const auto& panel = static_cast<const vcl::TPanel&>(control);
    auto* frame = new QFrame(&parent);
    // The bevels are read once, at creation; apply is not overridden, so a later change of them in
    // the model does not reach the frame.
    const vcl::TBevelCut outer = panel.BevelOuter();
    const vcl::TBevelCut inner = panel.BevelInner();
    if (outer == vcl::TBevelCut::bvNone && inner == vcl::TBevelCut::bvNone) {
      frame->setFrameStyle(QFrame::NoFrame);
    } else {
      // Qt draws one bevel: the outer one shapes the edge, the inner one
      // (when both are set) shows as the mid line.
      const bool raised = (outer != vcl::TBevelCut::bvNone ? outer : inner) == vcl::TBevelCut::bvRaised;
      // The outer bevel decides, and the inner one only when there is no outer: outer raised with
      // inner lowered gives a raised panel, outer none with inner lowered a sunken one.
      frame->setFrameStyle(QFrame::Panel | (raised ? QFrame::Raised : QFrame::Sunken));
      frame->setLineWidth(1);
      frame->setMidLineWidth(outer != vcl::TBevelCut::bvNone && inner != vcl::TBevelCut::bvNone ? 1 : 0);
    }
    return frame;
  }
  void name(PeerSite& /*site*/, const vcl::TControl& /*control*/, QWidget& /*widget*/) const override {}
};

class LabelPeer final : public ControlPeer {
 public:
  QWidget* create(vcl::TControl& /*control*/, QWidget& parent) const override { return new QLabel(&parent); }
  void apply(PeerSite& /*site*/, vcl::TControl& control, QWidget& widget) const override {
    static_cast<QLabel&>(widget).setText(qt_text(control.Caption()));
  }
  // A QLabel is announced by its own text, so the site's label is not applied.
  void name(PeerSite& /*site*/, const vcl::TControl& /*control*/, QWidget& /*widget*/) const override {}
  // Labels size themselves to their caption, as the platform's do.
  QRect bounds(const QRect& designed, const QWidget& widget) const override {
    QRect rect = designed;
    // The hint follows the text, so the bounds come out right only after apply has set the
    // caption. A label designed 60 by 13 with a hint of 84 by 15 takes 84 by 15; with a hint of 40
    // by 15 it takes 60 by 15.
    const QSize hint = widget.sizeHint();
    rect.setWidth(std::max(rect.width(), hint.width()));
    rect.setHeight(std::max(rect.height(), hint.height()));
    return rect;
  }
};

// Draws a sunken horizontal line whatever the control says, since create does not look at it; only
// the bounds vary.
class BevelPeer final : public ControlPeer {
 public:
  QWidget* create(vcl::TControl& /*control*/, QWidget& parent) const override {
    auto* line = new QFrame(&parent);
    line->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    return line;
  }
  void name(PeerSite& /*site*/, const vcl::TControl& /*control*/, QWidget& /*widget*/) const override {}
};

// The fallback for a control no table row claims: a bare widget that holds its place, takes no
// input and shows no state. It keeps the inherited name, so it is still announced by the site's
// label.
class PlainPeer final : public ControlPeer {
 public:
  QWidget* create(vcl::TControl& /*control*/, QWidget& parent) const override { return new QWidget(&parent); }
};

// dynamic_cast accepts derived classes too, so a test for a base class also matches its more
// specific kinds; the order of the table has to sort that out.
template <class Model>
bool is(const vcl::TControl& control) {
  return dynamic_cast<const Model*>(&control) != nullptr;
}

// A mask edit whose mask is empty fails this test and goes on to the later rows, since there is
// nothing for a masked widget to enforce.
bool is_masked(const vcl::TControl& control) {
  const auto* masked = dynamic_cast<const vcl::TMaskEdit*>(&control);
  return masked != nullptr && !masked->Mask().Empty();
}

// Ties a test to a peer. The peers cast the control with static_cast and check nothing themselves,
// so a row is valid only if its test guarantees the type its peer casts to.
struct Kind {
  bool (*matches)(const vcl::TControl&);
  const ControlPeer* peer;
};

}  // namespace

// Returns one shared instance per kind. The peers hold no data and their methods are const, so one
// serves any number of controls; what differs lives in the widget and the model. Being static,
// they stay valid after the call, and callers may keep the reference.
const ControlPeer& peer_for(const vcl::TControl& control) {
  // The most specific kinds first.
  static const DatePeer date;
  // DatePeer hands its control to MaskPeer as a TMaskEdit, so a date field is a mask edit too: its
  // row must stay above this peer's, or it would lose its weekday and calendar button.
  static const MaskPeer mask;
  static const EditPeer edit;
  static const RadioPeer radio;
  static const ComboPeer combo;
  static const GroupPeer group;
  static const PanelPeer panel;
  static const SearchButtonPeer search;
  static const SpeedButtonPeer speed;
  static const PushButtonPeer push;
  static const LabelPeer label;
  static const BevelPeer bevel;
  static const PlainPeer plain;
  static const Kind kinds[] = {
      {is<host::TDateEditPlus>, &date}, {is_masked, &mask},
      {is<vcl::TCustomEdit>, &edit},    {is<vcl::TRadioButton>, &radio},
      {is<vcl::TComboBox>, &combo},     {is<vcl::TGroupBox>, &group},
      {is<vcl::TPanel>, &panel},        {is<host::TBtnPesquisa>, &search},
      {is<vcl::TSpeedButton>, &speed},  {is<vcl::TButtonControl>, &push},
      {is<vcl::TLabel>, &label},        {is<vcl::TBevel>, &bevel},
  };
  // The first match wins, so a new kind derived from one in the table needs its row above that
  // one.
  for (const Kind& kind : kinds)
    if (kind.matches(control)) return *kind.peer;
  return plain;
}

}  // namespace desktop
