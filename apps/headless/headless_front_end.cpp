/*
 * Answers dialogs from four queues, one for each kind of answer, filled beforehand or by the ask_
 * hook when a queue is found empty. A dialog pops one entry, and a queued cancel and a queue still
 * empty both come back as nullopt. Search answers are also checked against the rows of the
 * request: a misfit cancels the dialog and leaves an error text behind. Messages, search records
 * and that error stay until the take functions collect them.
 */
#include "apps/headless/headless_front_end.h"

#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "host/fw/messages.h"

namespace app {

namespace {
// A dialog with nothing queued for it is cancelled.
template <class Queue>
auto pop(Queue& queue) -> std::optional<decltype(queue.front().value)> {
  // A queued cancel is used up here, so it ends one dialog and not the next as well.
  if (queue.empty() || queue.front().cancel) {
    if (!queue.empty()) queue.pop_front();
    return std::nullopt;
  }
  auto value = std::move(queue.front().value);
  queue.pop_front();
  return value;
}

template <class T>
std::vector<T> take(std::vector<T>& items) {
  // The swap leaves the member empty, so an entry is handed out once.
  std::vector<T> taken;
  taken.swap(items);
  return taken;
}
}  // namespace

// The 0 only fills the slot of a cancel; pop never hands it out.
void HeadlessFrontEnd::queue_pick(std::optional<int> row) { picks_.push_back({!row, row.value_or(0)}); }
void HeadlessFrontEnd::queue_choice(std::optional<std::vector<std::string>> keys) {
  choices_.push_back({!keys, keys ? std::move(*keys) : std::vector<std::string>{}});
}
void HeadlessFrontEnd::queue_text(std::optional<std::string> text) { texts_.push_back({!text, text.value_or("")}); }
void HeadlessFrontEnd::queue_file_name(std::optional<std::string> path) {
  file_names_.push_back({!path, path.value_or("")});
}

std::vector<std::string> HeadlessFrontEnd::take_messages() {
  // The count belongs to the messages handed out here; left standing, it would make only_warnings
  // answer for old ones.
  refusals_ = 0;
  return take(messages_);
}
std::vector<SearchRecord> HeadlessFrontEnd::take_searches() { return take(searches_); }

std::optional<std::string> HeadlessFrontEnd::take_answer_error() { return std::exchange(answer_error_, std::nullopt); }

void HeadlessFrontEnd::answer_error(std::string text) {
  // The first misfit is kept until it is taken; later ones are dropped.
  if (!answer_error_) answer_error_ = std::move(text);
}

void HeadlessFrontEnd::show_message(const std::string& text, vcl::MessageKind kind) {
  messages_.push_back(text);
  if (kind != vcl::MessageKind::Warning) ++refusals_;
}

void HeadlessFrontEnd::record(const vcl::SearchRequest& request) {
  searches_.push_back(SearchRecord{request.title, request.empty_text, record_rows_ ? request.rows : vcl::SearchRows{}});
}

std::optional<int> HeadlessFrontEnd::pick_one(const vcl::SearchRequest& request) {
  record(request);
  if (picks_.empty() && ask_) ask_({.kind = UnansweredDialog::Kind::Pick, .request = &request});
  const auto row = pop(picks_);
  if (!row) return std::nullopt;
  const int count = static_cast<int>(request.rows.size());
  // With 3 rows, 0 to 2 pass; a queued 3 is reported as "pick 4", since the text counts from 1.
  if (*row < 0 || *row >= count) {
    answer_error("pick " + std::to_string(*row + 1) + ": the search \"" + request.title + "\" has " +
                 std::to_string(count) + " row(s)");
    return std::nullopt;
  }
  return row;
}

std::optional<std::vector<int>> HeadlessFrontEnd::choose_many(const vcl::SearchRequest& request) {
  record(request);
  if (choices_.empty() && ask_) ask_({.kind = UnansweredDialog::Kind::Choose, .request = &request});
  const auto keys = pop(choices_);
  if (!keys) return std::nullopt;
  // No keys is an answer, nothing chosen, and differs from the nullopt of a cancel.
  if (keys->empty()) return std::vector<int>{};
  // Keys are matched through an index of the list, so a long list with a
  // long answer costs one pass; the first row of a repeated key answers.
  const auto column = static_cast<std::size_t>(request.key_column);
  std::unordered_map<std::string_view, int> row_of;
  row_of.reserve(request.rows.size());
  for (std::size_t row = 0; row < request.rows.size(); ++row) {
    const auto cells = request.rows[row];
    // A row too short to have the key column can not be chosen.
    if (column < cells.size()) row_of.try_emplace(cells[column], static_cast<int>(row));
  }
  std::vector<int> chosen;
  std::unordered_set<int> taken;
  for (const auto& key : *keys) {
    const auto found = row_of.find(key);
    // One unknown key cancels the whole choice, including the rows already matched.
    if (found == row_of.end()) {
      answer_error("code '" + host::EchoText(key) + "' is not in the list \"" + request.title + "\"");
      return std::nullopt;
    }
    // Rows come out in the order of the keys, each once: keys B, A, B on rows A, B give 1, 0.
    if (taken.insert(found->second).second) chosen.push_back(found->second);
  }
  return chosen;
}

std::optional<std::string> HeadlessFrontEnd::input_text(const std::string& caption, const std::string& prompt,
                                                        const std::string& initial) {
  if (texts_.empty() && ask_)
    ask_({.kind = UnansweredDialog::Kind::Input, .caption = caption, .prompt = prompt, .initial = initial});
  return pop(texts_);
}

std::optional<std::string> HeadlessFrontEnd::save_file_name(const std::string& title,
                                                            const std::vector<vcl::FileFilter>& filters,
                                                            const std::string& suggested) {
  if (file_names_.empty() && ask_)
    ask_({.kind = UnansweredDialog::Kind::FileName, .caption = title, .initial = suggested, .filters = &filters});
  std::optional<std::string> name = pop(file_names_);
  // A cancel skips the hook.
  if (name && before_saving_) before_saving_(*name);
  return name;
}

}  // namespace app
