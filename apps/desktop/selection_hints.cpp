/*
 * Turns the rows confirmed in a search list into a short text and a count, and hands both to the
 * innermost living ChoiceRecorder. The recorders form a stack through one shared pointer: the
 * constructor puts itself on top and the destructor restores the one below. With no recorder
 * alive, a choice is dropped silently.
 */
#include "apps/desktop/selection_hints.h"

#include <QStringList>

#include <algorithm>

#include "apps/desktop/qt_text.h"

namespace desktop {

namespace {

constexpr std::size_t kListed = 10;

ChoiceRecorder*& current_recorder() {
  static ChoiceRecorder* current = nullptr;
  return current;
}

// The key column leads and the other non-empty columns follow, joined by spaces; a row with
// nothing but its key gives the code without a dash.
QString row_text(const vcl::SearchRequest& request, vcl::SearchRows::Row row) {
  const auto key = static_cast<std::size_t>(request.key_column);
  QStringList names;
  for (std::size_t c = 0; c < row.size(); ++c)
    if (c != key && !row[c].empty()) names << qt_text(row[c]);
  const QString code = key < row.size() ? qt_text(row[key]) : QString{};
  return names.isEmpty() ? code : QStringLiteral("%1 - %2").arg(code, names.join(QLatin1Char(' ')));
}

}  // namespace

QString selection_summary(const vcl::SearchRequest& request, std::vector<int> rows) {
  // In the order the list holds the keys.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  QStringList lines;
  std::size_t valid = 0;
  for (int row : rows) {
    if (row < 0 || static_cast<std::size_t>(row) >= request.rows.size()) continue;
    // Counting goes on past the limit so that the rest can be told: 13 valid rows give ten lines
    // and "e mais 3".
    if (++valid <= kListed) lines << row_text(request, request.rows[static_cast<std::size_t>(row)]);
  }
  if (valid > kListed) lines << QStringLiteral("e mais %1").arg(valid - kListed);
  return lines.join(QLatin1Char('\n'));
}

ChoiceRecorder::ChoiceRecorder() : outer_(current_recorder()) { current_recorder() = this; }

// Recorders must end in the reverse order of their creation, or the pointer would return to the
// wrong one.
ChoiceRecorder::~ChoiceRecorder() { current_recorder() = outer_; }

void record_choice(const vcl::SearchRequest& request, std::vector<int> rows) {
  ChoiceRecorder* recorder = current_recorder();
  if (recorder == nullptr) return;
  // An empty choice still sets the summary, to an empty text, which keeps it apart from the
  // nullopt of a cancelled search.
  recorder->summary_ = selection_summary(request, rows);
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  recorder->count_ = static_cast<int>(std::count_if(rows.begin(), rows.end(), [&request](int row) {
    return row >= 0 && static_cast<std::size_t>(row) < request.rows.size();
  }));
}

}  // namespace desktop
