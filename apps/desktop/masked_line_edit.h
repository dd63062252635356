#pragma once
// A line edit that edits through the model's edit mask, position by
// position, in overwrite mode: Qt's own input mask reads blanks and
// literals differently from ours, so keys are handled here and the model
// receives the text the mask derives from the display.
#include <QLineEdit>

#include <functional>
#include <optional>
#include <string>

#include "host/vcl/edit_mask.h"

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

  // The first editable position still unfilled; nullopt when all are
  // filled.
  std::optional<int> first_empty_position() const;
  bool is_empty() const { return display_ == mask_.EmptyDisplay(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;
  // The edit menu, with what the mask lets through: Qt's own would cut
  // and paste past it.
  void contextMenuEvent(QContextMenuEvent* event) override;
  // Puts a whole new display in place as the user's edit.
  void edit_display(const std::string& display, int cursor);

 private:
  bool is_literal(int position) const;
  bool type_char(char key);
  bool type_separator(char key);
  void erase(bool backwards);
  void erase_selection();
  void paste();
  void commit(int cursor);

  vcl::EditMask mask_;
  std::string display_;
};

}  // namespace desktop
