/*
 * Lays a weekday label and a calendar button over the right end of a masked edit and drops a
 * calendar from it. A new weekday and each resize both run place_parts, which sets the button
 * first because the label's room and the text margin are measured from it. Button clicks, F2 and
 * Alt+Down meet in open_calendar, and the picked date comes back through edit_display as
 * dd/MM/yyyy text.
 */
#include "apps/desktop/date_line_edit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>

#include "apps/desktop/icons.h"
#include "apps/desktop/qt_text.h"

namespace desktop {

namespace {

const QString kDateFormat = QStringLiteral("dd/MM/yyyy");
constexpr double kSmallestPoints = 6.0;
// The weekday is written this much smaller than the date.
constexpr double kWeekdaySmaller = 1.0;

// Four pixels less than the field, so a height of 24 gives 20; the floor of 12 also covers a field
// with almost no height.
int button_side(int field_height) { return std::max(12, field_height - 4); }

}  // namespace

DateLineEdit::DateLineEdit(vcl::EditMask mask, QWidget* parent)
    : MaskedLineEdit(std::move(mask), parent), weekday_(new QLabel(this)), button_(new QToolButton(this)) {
  weekday_->setObjectName(QStringLiteral("weekday"));
  weekday_->setAttribute(Qt::WA_TransparentForMouseEvents);
  weekday_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  weekday_->hide();
  button_->setObjectName(QStringLiteral("calendarButton"));
  button_->setIcon(button_icon(ButtonImage::Calendar));
  button_->setAutoRaise(true);
  button_->setCursor(Qt::ArrowCursor);
  // Like the search buttons: clicked, never focused; the field keeps it.
  button_->setFocusPolicy(Qt::NoFocus);
  button_->setToolTip(QStringLiteral("Calendário (F2)"));
  connect(button_, &QToolButton::clicked, this, [this] {
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    open_calendar();
  });
}

void DateLineEdit::set_weekday(const QString& name, const QColor& color, const QStringList& all_names) {
  QPalette palette = weekday_->palette();
  palette.setColor(QPalette::WindowText, color);
  weekday_->setPalette(palette);
  weekday_->setText(name);
  // Stored before place_parts runs, since widest_name reads the list to choose the font size.
  names_ = all_names;
  place_parts();
}

QFont DateLineEdit::weekday_font(double points) const {
  QFont small = font();
  small.setStretch(QFont::SemiCondensed);
  small.setPointSizeF(std::max(kSmallestPoints, points));
  return small;
}

int DateLineEdit::widest_name(const QFont& f) const {
  const QFontMetrics metrics(f);
  int most = metrics.horizontalAdvance(weekday_->text());
  for (const QString& name : names_) most = std::max(most, metrics.horizontalAdvance(name));
  return most;
}

// Mirrors the spacing of place_parts: at this width and height a full date leaves the label the
// widest name plus 2 pixels, so the font need not shrink.
int DateLineEdit::content_width(int field_height) const {
  const int date = fontMetrics().horizontalAdvance(QStringLiteral("00/00/0000")) + 6;
  const int weekday = widest_name(weekday_font(font().pointSizeF() - kWeekdaySmaller)) + 2;
  return date + weekday + button_side(field_height) + 3;
}

// The calendar button sits at the right end; the weekday fills the room
// between the date and the button in the largest size (a little under the
// date's) at which the longest name fits, so every day shows its whole name
// and all days the same size.
void DateLineEdit::place_parts() {
  const int side = button_side(height());
  button_->setGeometry(width() - side - 2, (height() - side) / 2, side, side);
  button_->setIconSize(QSize(side - 4, side - 4));
  const int text_end = fontMetrics().horizontalAdvance(text()) + 6;
  const QRect room(text_end, 0, std::max(0, button_->x() - text_end - 1), height());
  // Starts one point under the field's font and drops by half points: 10 tries 9, 8.5, 8 and so
  // on. At 6 it stops even if the name is still too wide.
  double points = font().pointSizeF() - kWeekdaySmaller;
  while (points > kSmallestPoints && widest_name(weekday_font(points)) > room.width()) points -= 0.5;
  weekday_->setFont(weekday_font(points));
  weekday_->setGeometry(room);
  weekday_->setVisible(!weekday_->text().isEmpty());
  // Reserves the button and its 2-pixel gap only, not the weekday, whose room already starts after
  // the text.
  setTextMargins(0, 0, width() - button_->x(), 0);
}

void DateLineEdit::resizeEvent(QResizeEvent* event) {
  MaskedLineEdit::resizeEvent(event);
  place_parts();
}

void DateLineEdit::open_calendar() {
  if (before_key && !before_key()) return;
  // The QPointer clears itself when the popup is destroyed, so a second request is ignored only
  // while one exists.
  if (isReadOnly() || !isEnabled() || popup_ != nullptr) return;
  const QDate shown = QDate::fromString(qt_text(display()), kDateFormat);
  popup_ = new CalendarPopup(
      shown,
      [this](QDate date) { edit_display(model_text(date.toString(kDateFormat)), static_cast<int>(display().size())); },
      this);
  popup_->open_under(*this);
}

void DateLineEdit::keyPressEvent(QKeyEvent* event) {
  const bool opens = (event->key() == Qt::Key_F2 && event->modifiers() == Qt::NoModifier) ||
                     (event->key() == Qt::Key_Down && event->modifiers() == Qt::AltModifier);
  // The key is consumed even when open_calendar declines; other modifier combinations go on to the
  // masked edit.
  if (opens) {
    open_calendar();
    return;
  }
  MaskedLineEdit::keyPressEvent(event);
}

}  // namespace desktop
