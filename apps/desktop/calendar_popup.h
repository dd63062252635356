#pragma once
// A month calendar that drops down under a date field: arrows move the
// day, Enter or a click picks it, Esc closes without a change.
#include <QDate>
#include <QFrame>

#include <functional>

class QCalendarWidget;

namespace desktop {

class CalendarPopup : public QFrame {
 public:
  // `picked` runs with the chosen day, after the popup closed.
  CalendarPopup(QDate shown, std::function<void(QDate)> picked, QWidget* parent);

  QCalendarWidget& calendar() const { return *calendar_; }
  // Opens under `field` (above it where the screen has no room below).
  void open_under(const QWidget& field);

 protected:
  // The field gets the focus back, its window the activation.
  void hideEvent(QHideEvent* event) override;

 private:
  void pick(QDate date);
  void name_grid();

  QCalendarWidget* calendar_;
  std::function<void(QDate)> picked_;
};

}  // namespace desktop
