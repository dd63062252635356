#pragma once
// A line edit that edits through the model's edit mask, position by
// position, in overwrite mode: Qt's own input mask reads blanks and
// literals differently from ours, so keys are handled here and the model
// receives the text the mask derives from the display.
#include <QLineEdit>

#include <functional>
#include <string>

#include "host/vcl/edit_mask.h"

class QLabel;

namespace desktop {

class MaskedLineEdit : public QLineEdit {
 public:
  MaskedLineEdit(vcl::EditMask mask, QWidget* parent);

  // What the field shows, one character per mask position.
  const std::string& display() const { return display_; }
  // Shows a display the model produced; keeps the cursor where it was.
  void set_display(const std::string& display);
  // Called with the new display after every edit the user made.
  std::function<void(const std::string& display)> on_edited;
  // Called before a key is handled (the host settles a pending focus move);
  // false drops the key.
  std::function<bool()> before_key;

  // A text shown at the right inside the field (the weekday of a date).
  void set_side_text(const QString& text, const QColor& color);
  QString side_text() const { return side_text_; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool is_literal(int position) const;
  bool type_char(char key);
  void erase(bool backwards);
  void erase_selection();
  void paste();
  void commit(int cursor);
  void place_side_text();

  vcl::EditMask mask_;
  std::string display_;
  QLabel* side_{nullptr};
  QString side_text_;
};

}  // namespace desktop
