/*
 * Gives assistive technology its view of the line edits: a factory registered with QAccessible
 * builds one interface object for a QLineEdit and declines other classes. The object keeps no text
 * of its own; reading goes through shown(), so offsets, lengths and spans refer to the characters
 * on screen. Queries around an offset first resolve the special offsets, then let text_boundaries
 * find the span and answer() cut it out. Inserting and deleting both end in replaceText, which
 * holds the checks for them.
 */
#include "apps/desktop/line_edit_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

#include "apps/desktop/text_boundaries.h"

namespace desktop {

namespace {

class LineEditAccessible final : public QAccessibleWidget,
                                 public QAccessibleTextInterface,
                                 public QAccessibleEditableTextInterface {
 public:
  explicit LineEditAccessible(QLineEdit* edit) : QAccessibleWidget(edit, QAccessible::EditableText) {
    addControllingSignal(QStringLiteral("textChanged(const QString&)"));
    addControllingSignal(QStringLiteral("returnPressed()"));
  }

  // Each interface is a separate base class with its own address inside the object, so the cast to
  // the exact type is needed before the pointer becomes void*. Types not handled here are left to
  // QAccessibleWidget.
  void* interface_cast(QAccessible::InterfaceType type) override {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface) return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }

  QString text(QAccessible::Text kind) const override {
    // The value goes through shown(), so a password field yields its mask characters instead of
    // the typed text.
    if (kind == QAccessible::Value) return shown();
    QString text = QAccessibleWidget::text(kind);
    // The placeholder serves as the name only when the base class finds none, for instance from a
    // label.
    if (kind == QAccessible::Name && text.isEmpty()) text = edit().placeholderText();
    return text;
  }
  void setText(QAccessible::Text kind, const QString& text) override {
    if (kind != QAccessible::Value) return QAccessibleWidget::setText(kind, text);
    if (edit().isReadOnly()) return;
    edit().setText(text);
  }
  QAccessible::State state() const override {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = !edit().isReadOnly();
    state.readOnly = edit().isReadOnly();
    state.selectableText = true;
    // Every echo mode but Normal counts as a password here, the one that shows nothing at all
    // included.
    state.passwordEdit = edit().echoMode() != QLineEdit::Normal;
    state.hasPopup = edit().completer() != nullptr;
    return state;
  }

  // ---- text
  void selection(int index, int* start, int* end) const override {
    *start = *end = 0;
    // A line edit has at most one selection, index 0. Without it, or for another index, the range
    // stays 0 to 0.
    if (index != 0 || !edit().hasSelectedText()) return;
    *start = edit().selectionStart();
    *end = edit().selectionEnd();
  }
  int selectionCount() const override { return edit().hasSelectedText() ? 1 : 0; }
  void addSelection(int start, int end) override { setSelection(0, start, end); }
  void removeSelection(int index) override {
    if (index == 0) edit().deselect();
  }
  void setSelection(int index, int start, int end) override {
    if (index != 0) return;
    // QLineEdit wants a start and a length: the range 3 to 7 becomes start 3, length 4.
    edit().setSelection(start, end - start);
  }
  int cursorPosition() const override { return edit().cursorPosition(); }
  void setCursorPosition(int position) override { edit().setCursorPosition(position); }
  QString text(int start, int end) const override {
    const QString all = shown();
    if (start < 0 || end > all.size() || start > end) return {};
    return all.mid(start, end - start);
  }
  QString textBeforeOffset(int offset, QAccessible::TextBoundaryType kind, int* start, int* end) const override {
    return answer(span_before(shown(), resolved(offset), kind), start, end);
  }
  QString textAfterOffset(int offset, QAccessible::TextBoundaryType kind, int* start, int* end) const override {
    return answer(span_after(shown(), resolved(offset), kind), start, end);
  }
  QString textAtOffset(int offset, QAccessible::TextBoundaryType kind, int* start, int* end) const override {
    return answer(span_at(shown(), resolved(offset), kind), start, end);
  }
  int characterCount() const override { return static_cast<int>(shown().size()); }
  QRect characterRect(int offset) const override {
    const QString all = shown();
    // The offset just past the last character is allowed; it gets a rectangle one pixel wide,
    // where the cursor would stand.
    if (offset < 0 || offset > all.size()) return {};
    const QFontMetrics metrics = edit().fontMetrics();
    const QRect inner = text_area();
    // The field scrolls to keep the cursor in sight; measured from the
    // cursor, the rectangle moves with it.
    const int cursor = edit().cursorPosition();
    const int cursor_x = edit().inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    // With the cursor at x 60, 35 pixels of text before the cursor and 14 before the offset, the
    // character starts at 60 + 14 - 35 = 39.
    const int x =
        cursor_x + metrics.horizontalAdvance(all.mid(0, offset)) - metrics.horizontalAdvance(all.mid(0, cursor));
    const int width = offset < all.size() ? metrics.horizontalAdvance(all.at(offset)) : 1;
    const QRect local(x, inner.top(), width, inner.height());
    return QRect(edit().mapToGlobal(local.topLeft()), local.size());
  }
  int offsetAtPoint(const QPoint& point) const override {
    const QPoint local = edit().mapFromGlobal(point);
    if (!edit().rect().contains(local)) return -1;
    return edit().cursorPositionAt(local);
  }
  void scrollToSubstring(int start, int end) override {
    // The order matters: going to the end first brings it into view, and going to the start last
    // makes sure the start is in sight when the substring is wider than the field. The cursor
    // stays at the start.
    edit().setCursorPosition(end);
    edit().setCursorPosition(start);
  }
  QString attributes(int offset, int* start, int* end) const override {
    *start = 0;
    *end = characterCount();
    // There is no formatting to report, so the whole text is one run with empty attributes; an
    // offset outside it gives -1 for both ends.
    if (offset < 0 || offset > *end) *start = *end = -1;
    return {};
  }

  // ---- editing
  void deleteText(int start, int end) override { replaceText(start, end, {}); }
  void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
  void replaceText(int start, int end, const QString& text) override {
    // The offsets come from the shown text but the edit works on the real one. In a field that
    // hides its text the two can differ in length, so partial edits are refused there.
    if (edit().isReadOnly() || edit().echoMode() != QLineEdit::Normal) return;
    QString all = edit().text();
    if (start < 0 || end > all.size() || start > end) return;
    // For "abcdef", replacing 2 to 4 with "X" gives "abXef" and puts the cursor at 3, after the
    // new text. Insertion is the case of start equal to end, deletion that of an empty text.
    all.replace(start, end - start, text);
    // setText moves the cursor to the end, so the cursor is placed only after it.
    edit().setText(all);
    edit().setCursorPosition(start + static_cast<int>(text.size()));
  }

 private:
  // The cast holds because the constructor accepts nothing but a QLineEdit.
  QLineEdit& edit() const { return *static_cast<QLineEdit*>(widget()); }
  // What the reader may have: the characters on screen.
  QString shown() const { return edit().echoMode() == QLineEdit::Normal ? edit().text() : edit().displayText(); }
  // -2 stands for the cursor, -1 for the end, as the bridge asks.
  int resolved(int offset) const {
    if (offset == -2) return edit().cursorPosition();
    if (offset == -1) return characterCount();
    return offset;
  }
  // A negative start means that no span was found: both ends are still passed on, with an empty
  // text. Otherwise the end is exclusive, so 4 to 9 yields five characters.
  QString answer(TextSpan span, int* start, int* end) const {
    *start = span.start;
    *end = span.end;
    if (span.start < 0) return {};
    return shown().mid(span.start, span.end - span.start);
  }
  // Rebuilds the style option that the line edit fills in for itself, as its own function for that
  // is protected. characterRect takes only the top and the height from the result.
  QRect text_area() const {
    QStyleOptionFrame option;
    option.initFrom(&edit());
    option.rect = edit().contentsRect();
    option.lineWidth =
        edit().hasFrame() ? edit().style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit()) : 0;
    return edit().style()->subElementRect(QStyle::SE_LineEditContents, &option, &edit());
  }
};

// Qt asks the factories with the object's class name and then with those of its base classes, so a
// subclass of QLineEdit also arrives here under this name. Returning nullptr lets other factories
// answer. Qt takes ownership of the new interface.
QAccessibleInterface* line_edit_interface(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String("QLineEdit")) return nullptr;
  auto* edit = qobject_cast<QLineEdit*>(object);
  return edit != nullptr ? new LineEditAccessible(edit) : nullptr;
}

}  // namespace

void install_line_edit_accessible() {
  // The initialiser of a static local runs once, which keeps repeated calls from registering the
  // factory again.
  static const bool installed = [] {
    QAccessible::installFactory(line_edit_interface);
    return true;
  }();
  (void)installed;
}

}  // namespace desktop
