#pragma once
// The peer of a date field: the masked line edit with the weekday of its
// date beside the text, whole, in the field's colour for valid dates, and a
// small button (and F2 or Alt+Down) that drops a calendar down.
#include <QPointer>
#include <QStringList>

#include "apps/desktop/calendar_popup.h"
#include "apps/desktop/masked_line_edit.h"

class QLabel;
class QToolButton;

namespace desktop {

class DateLineEdit : public MaskedLineEdit {
 public:
  DateLineEdit(vcl::EditMask mask, QWidget* parent);

  // The weekday shown for the current date ("" for none) and every name
  // the field may show, so that one font size fits them all.
  void set_weekday(const QString& name, const QColor& color, const QStringList& all_names);
  QLabel& weekday_label() const { return *weekday_; }
  QToolButton& calendar_button() const { return *button_; }

  // The width at `field_height` that shows a whole date, the longest
  // weekday name and the button.
  int content_width(int field_height) const;

  // Opens the calendar on the field's date (today when it holds none).
  void open_calendar();
  // The open calendar, or nullptr.
  CalendarPopup* calendar_popup() const { return popup_.data(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void place_parts();
  QFont weekday_font(double points) const;
  int widest_name(const QFont& font) const;

  QLabel* weekday_;
  QToolButton* button_;
  QStringList names_;
  QPointer<CalendarPopup> popup_;
};

}  // namespace desktop
