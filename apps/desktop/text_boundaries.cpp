#include "apps/desktop/text_boundaries.h"

#include <vector>

namespace desktop {

namespace {

// What a word is made of; every other character that is not a blank is a
// span of its own (as punctuation reads).
enum class CharClass { Word, Blank, Other };

CharClass class_of(QChar c) {
  if (c.isLetterOrNumber() || c == QLatin1Char('_') || c.isMark() || c.isSurrogate()) return CharClass::Word;
  if (c.isSpace()) return CharClass::Blank;
  return CharClass::Other;
}

bool ends_sentence(QChar c) { return c == QLatin1Char('.') || c == QLatin1Char('!') || c == QLatin1Char('?'); }

// Where the span that begins at `start` ends (start < text.size()).
int span_end(const QString& text, int start, QAccessible::TextBoundaryType kind) {
  const int size = static_cast<int>(text.size());
  int end = start + 1;
  switch (kind) {
    case QAccessible::CharBoundary:
      if (end < size && text.at(start).isHighSurrogate() && text.at(end).isLowSurrogate()) ++end;
      return end;
    case QAccessible::WordBoundary: {
      const CharClass cls = class_of(text.at(start));
      if (cls == CharClass::Other) return end;
      while (end < size && class_of(text.at(end)) == cls) ++end;
      return end;
    }
    case QAccessible::SentenceBoundary:
      // A sentence runs up to its closing marks and the blanks after them.
      end = start;
      while (end < size && !ends_sentence(text.at(end))) ++end;
      while (end < size && ends_sentence(text.at(end))) ++end;
      while (end < size && text.at(end).isSpace()) ++end;
      return end;
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
    case QAccessible::NoBoundary:
      break;
  }
  return size;
}

// The text cut into consecutive spans of `kind`, each at least one
// character long, so every scan moves forward and ends.
std::vector<TextSpan> spans_of(const QString& text, QAccessible::TextBoundaryType kind) {
  std::vector<TextSpan> spans;
  const int size = static_cast<int>(text.size());
  for (int start = 0; start < size;) {
    const int end = span_end(text, start, kind);
    spans.push_back({start, end});
    start = end;
  }
  return spans;
}

// The index of the span `offset` falls in; at the end, past the last one
// for a character, the last one otherwise; -1 outside the text.
int index_at(const std::vector<TextSpan>& spans, const QString& text, int offset, QAccessible::TextBoundaryType kind) {
  const int size = static_cast<int>(text.size());
  if (offset < 0 || offset > size) return -1;
  if (offset == size)
    return kind == QAccessible::CharBoundary ? static_cast<int>(spans.size()) : static_cast<int>(spans.size()) - 1;
  for (std::size_t i = 0; i < spans.size(); ++i)
    if (offset < spans[i].end) return static_cast<int>(i);
  return -1;
}

TextSpan span_of(const std::vector<TextSpan>& spans, int index) {
  if (index < 0 || index >= static_cast<int>(spans.size())) return {};
  return spans[static_cast<std::size_t>(index)];
}

}  // namespace

TextSpan span_at(const QString& text, int offset, QAccessible::TextBoundaryType kind) {
  const int size = static_cast<int>(text.size());
  if (offset < 0 || offset > size) return {};
  if (size == 0 || (offset == size && kind == QAccessible::CharBoundary)) return {offset, offset};
  const auto spans = spans_of(text, kind);
  return span_of(spans, index_at(spans, text, offset, kind));
}

TextSpan span_before(const QString& text, int offset, QAccessible::TextBoundaryType kind) {
  const auto spans = spans_of(text, kind);
  const int index = index_at(spans, text, offset, kind);
  return index <= 0 ? TextSpan{} : span_of(spans, index - 1);
}

TextSpan span_after(const QString& text, int offset, QAccessible::TextBoundaryType kind) {
  const auto spans = spans_of(text, kind);
  const int index = index_at(spans, text, offset, kind);
  return index < 0 ? TextSpan{} : span_of(spans, index + 1);
}

}  // namespace desktop
