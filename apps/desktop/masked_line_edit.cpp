/*
 * Applies a mask to a line edit, one character per mask position, overwriting in place so the text
 * neither grows nor shrinks. The string in display_ is the working copy: key presses, erasures and
 * pastes change it first, then commit() copies it to the widget, places the caret and calls
 * on_edited. Text coming from the model enters through set_display(), which doesn't call
 * on_edited, so it isn't reported back as a user edit. Editing routes of Qt's that would change
 * the widget's text without display_ are blocked or replaced here.
 */
#include "apps/desktop/masked_line_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

#include "apps/desktop/qt_text.h"
#include "apps/desktop/report_actions.h"

namespace desktop {

// display_ is built from mask_, so mask_ must stay declared before it in the class.
MaskedLineEdit::MaskedLineEdit(vcl::EditMask mask, QWidget* parent)
    : QLineEdit(parent), mask_(std::move(mask)), display_(mask_.EmptyDisplay()) {
  setText(qt_text(display_));
  setMaxLength(mask_.DisplayLength());
  // A drop or an input method would insert text straight into the widget, leaving display_ behind.
  setAcceptDrops(false);
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

void MaskedLineEdit::set_display(const std::string& display) {
  // Setting the same text again would needlessly drop the user's selection.
  if (display == display_ && text() == qt_text(display)) return;
  const int cursor = cursorPosition();
  display_ = display;
  setText(qt_text(display_));
  setCursorPosition(std::min(cursor, static_cast<int>(display_.size())));
}

std::optional<int> MaskedLineEdit::first_empty_position() const {
  for (int p = 0; p < static_cast<int>(display_.size()); ++p)
    if (!is_literal(p) && display_[static_cast<std::size_t>(p)] == mask_.BlankChar()) return p;
  return std::nullopt;
}

// An empty field is filled from its start: wherever the focus or a click
// puts the caret, typing begins at the first position still unfilled.
void MaskedLineEdit::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  if (!is_empty()) return;
  deselect();
  setCursorPosition(first_empty_position().value_or(0));
}

void MaskedLineEdit::mousePressEvent(QMouseEvent* event) {
  QLineEdit::mousePressEvent(event);
  const auto first_empty = first_empty_position();
  // The caret is only pulled back, never pushed forward: with "12/__/____" a click at 8 lands at
  // 3, while a click at 1 stays there to correct a digit. A selection is left alone.
  if (first_empty && !hasSelectedText() && cursorPosition() > *first_empty) setCursorPosition(*first_empty);
}

// The screen's menu shortcuts win over the line edit's own bindings of the
// same keys (Ctrl+E is "end of line" on some platforms).
bool MaskedLineEdit::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride && is_report_shortcut(static_cast<QKeyEvent&>(*event))) {
    // An accepted override would come back as an ordinary key press; ignored, the key goes on to
    // the shortcut.
    event->ignore();
    return true;
  }
  return QLineEdit::event(event);
}

void MaskedLineEdit::edit_display(const std::string& display, int cursor) {
  display_ = display;
  commit(cursor);
}

// There is no range check: callers compare the position with the display's length first.
bool MaskedLineEdit::is_literal(int position) const {
  return mask_.Positions()[static_cast<std::size_t>(position)].literal;
}

// A separator typed inside a section ends it: what was typed moves to the
// section's right end, padded with zeros ("1/" gives "01/"), and the caret
// goes past the separator.
bool MaskedLineEdit::type_separator(char key) {
  // With "1_/__/____" and the caret at 1, the section runs from 0 to 2, "1" becomes "01" and the
  // caret goes to 3. On false nothing has changed, and type_char() treats the key as an ordinary
  // character.
  const int length = static_cast<int>(display_.size());
  const int cursor = cursorPosition();
  if (cursor >= length || is_literal(cursor)) return false;
  int end = cursor;
  while (end < length && !is_literal(end)) ++end;
  if (end >= length || mask_.Positions()[static_cast<std::size_t>(end)].literal_char != key) return false;
  int start = cursor;
  while (start > 0 && !is_literal(start - 1)) --start;
  const auto filled = [this](int p) { return display_[static_cast<std::size_t>(p)] != mask_.BlankChar(); };
  const auto digit = [this](int p) {
    const char kind = mask_.Positions()[static_cast<std::size_t>(p)].kind;
    return kind == '9' || kind == '0';
  };
  std::string typed;
  bool digits_only = true;
  for (int p = start; p < end; ++p) {
    if (p >= cursor && filled(p)) return false;  // the section goes on after the caret
    if (filled(p)) typed += display_[static_cast<std::size_t>(p)];
    digits_only = digits_only && digit(p);
  }
  if (typed.empty()) return false;
  // Only sections made up wholly of digit positions are padded; in others the text stays put and
  // just the caret moves. The padded text is exactly as long as the section, so later positions
  // don't shift.
  if (digits_only) {
    const std::string padded = std::string(static_cast<std::size_t>(end - start) - typed.size(), '0') + typed;
    display_.replace(static_cast<std::size_t>(start), padded.size(), padded);
  }
  commit(end + 1);
  return true;
}

bool MaskedLineEdit::type_char(char key) {
  if (type_separator(key)) return true;
  const int length = static_cast<int>(display_.size());
  int position = cursorPosition();
  // Typing a literal at (or before) its own place just moves past it.
  while (position < length && is_literal(position)) {
    if (mask_.Positions()[static_cast<std::size_t>(position)].literal_char == key) {
      commit(position + 1);
      return true;
    }
    ++position;
  }
  if (position >= length) return false;
  std::optional<char> stored;
  if (key == mask_.BlankChar()) {
    // The mask isn't asked about the blank character, which clears the position and moves on.
    stored = key;  // leaves the position unfilled
  } else {
    stored = mask_.Accept(mask_.Positions()[static_cast<std::size_t>(position)], key);
  }
  if (!stored) return false;
  display_[static_cast<std::size_t>(position)] = *stored;
  // Skipping the literals now puts the caret where the next character goes: after the 2 of "12/"
  // it stands at 3.
  ++position;
  while (position < length && is_literal(position)) ++position;
  commit(position);
  return true;
}

void MaskedLineEdit::erase_selection() {
  // The start must be read before deselect() loses it. Literals inside the selection stay, and
  // nothing moves left to close the gap.
  const int start = selectionStart();
  const int end = start + static_cast<int>(selectedText().size());
  for (int p = start; p < end && p < static_cast<int>(display_.size()); ++p)
    if (!is_literal(p)) display_[static_cast<std::size_t>(p)] = mask_.BlankChar();
  deselect();
  commit(start);
}

void MaskedLineEdit::erase(bool backwards) {
  if (hasSelectedText()) {
    erase_selection();
    return;
  }
  const int length = static_cast<int>(display_.size());
  int position = cursorPosition() - (backwards ? 1 : 0);
  if (backwards) {
    while (position >= 0 && is_literal(position)) --position;
    if (position < 0) return;
  } else {
    while (position < length && is_literal(position)) ++position;
    if (position >= length) return;
  }
  display_[static_cast<std::size_t>(position)] = mask_.BlankChar();
  // Nothing shifts, so Delete steps forward and repeated presses clear successive positions.
  // Backspace at 3 in "12/__/____" skips the slash, blanks the 2 and leaves the caret at 1.
  commit(backwards ? position : position + 1);
}

void MaskedLineEdit::paste() {
  const std::string pasted = model_text(QApplication::clipboard()->text());
  if (hasSelectedText()) erase_selection();
  // Each character goes through the mask as if typed, and refused ones are skipped: "1/2/2024"
  // pasted into an empty date gives "01/02/2024". on_edited runs for each accepted character.
  for (char key : pasted) type_char(key);
}

void MaskedLineEdit::commit(int cursor) {
  setText(qt_text(display_));
  // setText() moves the caret to the end, so it is placed afterwards. on_edited comes last, when
  // widget and display_ already agree.
  setCursorPosition(cursor);
  if (on_edited) on_edited(display_);
}

void MaskedLineEdit::keyPressEvent(QKeyEvent* event) {
  if (before_key && !before_key()) return;
  if (isReadOnly() || !isEnabled()) {
    // Qt still handles copying and caret movement in a read-only field.
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    paste();
    return;
  }
  if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo) ||
      event->matches(QKeySequence::DeleteEndOfWord) || event->matches(QKeySequence::DeleteStartOfWord)) {
    return;  // editing that would bypass the mask
  }
  switch (event->key()) {
    case Qt::Key_Backspace:
      erase(true);
      return;
    case Qt::Key_Delete:
      erase(false);
      return;
    default:
      break;
  }
  const QString typed = event->text();
  const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
  if (plain && typed.size() == 1 && typed.at(0).unicode() >= 0x20 && typed.at(0).unicode() < 0x7F) {
    if (hasSelectedText()) {
      const int start = selectionStart();
      // The erasure is reported through on_edited by itself, and it stands even if the mask then
      // refuses the key.
      erase_selection();
      setCursorPosition(start);
    }
    type_char(static_cast<char>(typed.at(0).unicode()));
    return;  // refused keys are swallowed too: the mask decides
  }
  if (plain && !typed.isEmpty() && typed.at(0).isPrint()) return;  // no mask takes other characters
  QLineEdit::keyPressEvent(event);                                 // cursor movement, selection, Tab, Enter
}

void MaskedLineEdit::inputMethodEvent(QInputMethodEvent* event) { event->ignore(); }

void MaskedLineEdit::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("editMenu"));
  QAction* copy_action = menu.addAction(QStringLiteral("&Copiar"), this, [this] { copy(); });
  // Hidden text, as in a password field, can't be copied out.
  copy_action->setEnabled(hasSelectedText() && echoMode() == QLineEdit::Normal);
  QAction* paste_action = menu.addAction(QStringLiteral("C&olar"), this, [this] {
    // The menu bypasses keyPressEvent(), so the check made there before each key is repeated here.
    if (before_key && !before_key()) return;
    paste();
  });
  paste_action->setEnabled(!isReadOnly() && isEnabled() && !QGuiApplication::clipboard()->text().isEmpty());
  menu.addSeparator();
  QAction* all = menu.addAction(QStringLiteral("Selecionar &tudo"), this, [this] { selectAll(); });
  all->setEnabled(!text().isEmpty());
  menu.exec(event->globalPos());
  event->accept();
}

}  // namespace desktop
