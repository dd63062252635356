/*
 * Runs a multi-select on the wrapped front end; cancelling keeps any summary not yet taken.
 */
#include "apps/web/choice_watch.h"

namespace web {

std::optional<std::vector<int>> ChoiceWatch::choose_many(const vcl::SearchRequest& request) {
  auto rows = inner_.choose_many(request);
  if (rows) choice_ = app::summarize_choice(request, *rows);
  return rows;
}

}  // namespace web
