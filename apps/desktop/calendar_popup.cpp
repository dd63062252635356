/*
 * Shows a month calendar in a popup frame and hands the chosen day to a callback. The constructor
 * wires the calendar's signals, open_under places and shows the frame, and pick closes it before
 * the callback runs. Hiding it by any route passes through hideEvent, which asks for the focus
 * back for the parent widget.
 */
#include "apps/desktop/calendar_popup.h"

#include <QCalendarWidget>
#include <QLocale>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>

#include "apps/desktop/program_locale.h"

namespace desktop {

CalendarPopup::CalendarPopup(QDate shown, std::function<void(QDate)> picked, QWidget* parent)
    : QFrame(parent, Qt::Popup), calendar_(new QCalendarWidget(this)), picked_(std::move(picked)) {
  setObjectName(QStringLiteral("calendarPopup"));
  // Closing also deletes the popup, so it must be created with new and not be used after it
  // closed.
  setAttribute(Qt::WA_DeleteOnClose);
  setFrameStyle(QFrame::Box | QFrame::Plain);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(1, 1, 1, 1);
  layout->addWidget(calendar_);

  const QLocale locale = program_locale();
  calendar_->setObjectName(QStringLiteral("calendar"));
  calendar_->setLocale(locale);
  calendar_->setFirstDayOfWeek(locale.firstDayOfWeek());
  calendar_->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  calendar_->setGridVisible(true);
  calendar_->setSelectedDate(shown.isValid() ? shown : QDate::currentDate());
  connect(calendar_, &QCalendarWidget::clicked, this, &CalendarPopup::pick);
  connect(calendar_, &QCalendarWidget::activated, this, &CalendarPopup::pick);
  setAccessibleName(QStringLiteral("Calendário"));
  // The grid is named by the month it shows and says the day chosen, so a
  // screen reader tells both as the arrows move.
  connect(calendar_, &QCalendarWidget::selectionChanged, this, &CalendarPopup::name_grid);
  connect(calendar_, &QCalendarWidget::currentPageChanged, this, &CalendarPopup::name_grid);
  // Neither signal has fired since it was connected, so the first names are set by hand.
  name_grid();
}

void CalendarPopup::name_grid() {
  const QLocale locale = program_locale();
  // The page shown can be another month than the selected day's, so the two texts are built from
  // separate sources.
  const QDate month(calendar_->yearShown(), calendar_->monthShown(), 1);
  const QString month_text = locale.toString(month, QStringLiteral("MMMM 'de' yyyy"));
  const QString day_text = locale.toString(calendar_->selectedDate(), QStringLiteral("dddd, d 'de' MMMM 'de' yyyy"));
  calendar_->setAccessibleName(month_text);
  if (auto* grid = calendar_->findChild<QTableView*>()) {
    grid->setAccessibleName(month_text);
    grid->setAccessibleDescription(day_text);
  }
}

void CalendarPopup::open_under(const QWidget& field) {
  // The size must be settled first: the placement below reads width() and height().
  adjustSize();
  QPoint at = field.mapToGlobal(QPoint(0, field.height()));
  if (const QScreen* screen = field.screen()) {
    const QRect room = screen->availableGeometry();
    // With the field's top at 1000, its height 30, a popup of 250 and the room ending at 1079,
    // 1030 + 250 does not fit and the popup goes to 750.
    if (at.y() + height() > room.bottom()) at.setY(field.mapToGlobal(QPoint(0, 0)).y() - height());
    // The inner max keeps the upper bound from falling below the lower, which clamp requires; a
    // popup wider than the screen starts at its left edge.
    at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
  }
  move(at);
  show();
  calendar_->setFocus(Qt::PopupFocusReason);
}

void CalendarPopup::hideEvent(QHideEvent* event) {
  QFrame::hideEvent(event);
  if (QWidget* field = parentWidget()) {
    field->window()->activateWindow();
    field->setFocus(Qt::PopupFocusReason);
  }
}

void CalendarPopup::pick(QDate date) {
  // Copied first, so the call does not depend on a member of the closed popup.
  auto picked = picked_;
  close();
  if (picked && date.isValid()) picked(date);
}

}  // namespace desktop
