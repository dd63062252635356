#pragma once
// What a multi-select search chose, shown without a control of its own: the
// hint of the search button and of its "Lista" radio button lists the
// chosen codes and names. The search list reports each confirmed choice to
// the recorder of the click that opened it.
#include <QString>

#include <optional>
#include <vector>

#include "host/vcl/front_end.h"

namespace desktop {

// "CODE - Name" a line, in list order; the first ten, then "e mais N".
// Empty when nothing was chosen.
QString selection_summary(const vcl::SearchRequest& request, std::vector<int> rows);

// While alive, takes the summary of every choice confirmed in a search
// list (the last one wins); nested recorders hide the outer one.
class ChoiceRecorder {
 public:
  ChoiceRecorder();
  ~ChoiceRecorder();
  ChoiceRecorder(const ChoiceRecorder&) = delete;
  ChoiceRecorder& operator=(const ChoiceRecorder&) = delete;

  // nullopt when no choice was confirmed (none asked, or cancelled).
  const std::optional<QString>& summary() const { return summary_; }
  // How many entries that choice holds.
  int count() const { return count_; }

 private:
  friend void record_choice(const vcl::SearchRequest& request, std::vector<int> rows);
  ChoiceRecorder* outer_;
  std::optional<QString> summary_;
  int count_{0};
};

// Called by the search list when the user confirmed a choice.
void record_choice(const vcl::SearchRequest& request, std::vector<int> rows);

}  // namespace desktop
