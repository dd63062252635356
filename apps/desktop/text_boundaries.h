#pragma once
// Where a character, a word, a sentence or the line around an offset of a
// single-line text begins and ends, as assistive technology asks for them.
// Computed here by a plain scan: Qt 6.4's boundary finder never returns
// when asked for the word at the end of a text, and a screen reader asks
// exactly that on every Ctrl+Right.
#include <QAccessible>
#include <QString>

namespace desktop {

struct TextSpan {
  int start{-1};
  int end{-1};  // one past the last character; start == end: nothing
};

// The span of `kind` around `offset` (0..text.size(); at the end, the last
// word or sentence, or nothing for a character). An offset outside the text
// gives {-1, -1}.
TextSpan span_at(const QString& text, int offset, QAccessible::TextBoundaryType kind);
// The span of `kind` that ends before the one at `offset` begins, and the
// one that begins after it ends; {-1, -1} when there is none.
TextSpan span_before(const QString& text, int offset, QAccessible::TextBoundaryType kind);
TextSpan span_after(const QString& text, int offset, QAccessible::TextBoundaryType kind);

}  // namespace desktop
