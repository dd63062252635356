#include "apps/desktop/masked_line_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>

#include "apps/desktop/qt_text.h"

namespace desktop {

MaskedLineEdit::MaskedLineEdit(vcl::EditMask mask, QWidget* parent)
    : QLineEdit(parent), mask_(std::move(mask)), display_(mask_.EmptyDisplay()) {
  setText(qt_text(display_));
  setMaxLength(mask_.DisplayLength());
  setAcceptDrops(false);
  setContextMenuPolicy(Qt::NoContextMenu);
  setAttribute(Qt::WA_InputMethodEnabled, false);
}

void MaskedLineEdit::set_display(const std::string& display) {
  if (display == display_ && text() == qt_text(display)) return;
  const int cursor = cursorPosition();
  display_ = display;
  setText(qt_text(display_));
  setCursorPosition(std::min(cursor, static_cast<int>(display_.size())));
}

void MaskedLineEdit::set_side_text(const QString& text, const QColor& color) {
  if (side_ == nullptr) {
    side_ = new QLabel(this);
    side_->setAttribute(Qt::WA_TransparentForMouseEvents);
    side_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  }
  QPalette palette = side_->palette();
  palette.setColor(QPalette::WindowText, color);
  side_->setPalette(palette);
  QFont small = font();
  small.setPointSizeF(std::max(6.0, font().pointSizeF() - 1));
  small.setStretch(QFont::SemiCondensed);
  side_->setFont(small);
  side_text_ = text;
  place_side_text();
}

// The side text takes the room right of the shown text; where the whole
// name does not fit, its first three letters stand for it.
void MaskedLineEdit::place_side_text() {
  if (side_ == nullptr) return;
  const int text_end = fontMetrics().horizontalAdvance(text()) + 8;
  const QRect room = rect().adjusted(text_end, 0, -4, 0);
  const QFontMetrics metrics(side_->font());
  QString shown = side_text_;
  if (metrics.horizontalAdvance(shown) > room.width()) shown = side_text_.left(3);
  side_->setText(shown);
  side_->setGeometry(room);
  side_->setVisible(!shown.isEmpty() && room.width() > 0);
}

void MaskedLineEdit::resizeEvent(QResizeEvent* event) {
  QLineEdit::resizeEvent(event);
  place_side_text();
}

bool MaskedLineEdit::is_literal(int position) const {
  return mask_.Positions()[static_cast<std::size_t>(position)].literal;
}

bool MaskedLineEdit::type_char(char key) {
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
    stored = key;  // leaves the position unfilled
  } else {
    stored = mask_.Accept(mask_.Positions()[static_cast<std::size_t>(position)], key);
  }
  if (!stored) return false;
  display_[static_cast<std::size_t>(position)] = *stored;
  ++position;
  while (position < length && is_literal(position)) ++position;
  commit(position);
  return true;
}

void MaskedLineEdit::erase_selection() {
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
  commit(backwards ? position : position + 1);
}

void MaskedLineEdit::paste() {
  const std::string pasted = model_text(QApplication::clipboard()->text());
  if (hasSelectedText()) erase_selection();
  for (char key : pasted) type_char(key);
}

void MaskedLineEdit::commit(int cursor) {
  setText(qt_text(display_));
  setCursorPosition(cursor);
  if (on_edited) on_edited(display_);
}

void MaskedLineEdit::keyPressEvent(QKeyEvent* event) {
  if (before_key && !before_key()) return;
  if (isReadOnly() || !isEnabled()) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  if (event->matches(QKeySequence::Paste)) {
    paste();
    return;
  }
  if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Undo) ||
      event->matches(QKeySequence::Redo) || event->matches(QKeySequence::DeleteEndOfWord) ||
      event->matches(QKeySequence::DeleteStartOfWord)) {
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
      erase_selection();
      setCursorPosition(start);
    }
    type_char(static_cast<char>(typed.at(0).unicode()));
    return;  // refused keys are swallowed too: the mask decides
  }
  if (plain && !typed.isEmpty() && typed.at(0).isPrint()) return;  // no mask takes other characters
  QLineEdit::keyPressEvent(event);  // cursor movement, selection, Tab, Enter
}

void MaskedLineEdit::inputMethodEvent(QInputMethodEvent* event) { event->ignore(); }

}  // namespace desktop
