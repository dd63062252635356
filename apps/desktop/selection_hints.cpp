/*
 * Passes the summary of a confirmed choice to the innermost living recorder. Recorders form a
 * stack through outer_, so they must be destroyed in the reverse order of their creation.
 */
#include "apps/desktop/selection_hints.h"

#include "apps/desktop/qt_text.h"
#include "apps/selection_summary.h"

namespace desktop {

namespace {

ChoiceRecorder*& current_recorder() {
  static ChoiceRecorder* current = nullptr;
  return current;
}

}  // namespace

QString selection_summary(const vcl::SearchRequest& request, std::vector<int> rows) {
  return qt_text(app::summarize_choice(request, std::move(rows)).summary);
}

ChoiceRecorder::ChoiceRecorder() : outer_(current_recorder()) { current_recorder() = this; }

ChoiceRecorder::~ChoiceRecorder() { current_recorder() = outer_; }

void record_choice(const vcl::SearchRequest& request, std::vector<int> rows) {
  ChoiceRecorder* recorder = current_recorder();
  // With no recorder alive the choice is dropped before a summary is built.
  if (recorder == nullptr) return;
  const auto chosen = app::summarize_choice(request, std::move(rows));
  recorder->summary_ = qt_text(chosen.summary);
  recorder->count_ = chosen.count;
}

}  // namespace desktop
