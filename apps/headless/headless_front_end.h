#pragma once
// The dialogs of the headless host: every message is recorded, every
// search dialog is recorded and answered from a queue filled by the script
// (or the batch run) beforehand. A dialog with no answer waiting is
// cancelled, as a user closing it would.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "host/vcl/front_end.h"

namespace app {

// What a search dialog showed, for the state line. The rows share the
// request's block of texts: recording a long list copies none of them.
struct SearchRecord {
  std::string title;
  std::string empty_text;
  vcl::SearchRows rows;
};

// A dialog that found no answer queued for it, for a host that asks a
// person instead of cancelling (apps/web): the asker queues the answer
// (or nothing, which cancels) before it returns.
struct UnansweredDialog {
  enum class Kind { Pick, Choose, Input, FileName };
  Kind kind{Kind::Pick};
  const vcl::SearchRequest* request{nullptr};  // Pick and Choose
  std::string caption{};                       // Input's caption, FileName's title
  std::string prompt{};                        // Input
  std::string initial{};                       // Input's text, FileName's suggested name
  const std::vector<vcl::FileFilter>* filters{nullptr};
};

class HeadlessFrontEnd final : public vcl::FrontEnd {
 public:
  void when_unanswered(std::function<void(const UnansweredDialog&)> ask) { ask_ = std::move(ask); }
  // Whether a search's record keeps its rows (the state line lists them);
  // a host that pages the rows to its user records only the dialog.
  void record_search_rows(bool keep) { record_rows_ = keep; }
  // nullopt answers cancel the dialog.
  void queue_pick(std::optional<int> row);  // 0-based
  void queue_choice(std::optional<std::vector<std::string>> keys);
  void queue_text(std::optional<std::string> text);
  void queue_file_name(std::optional<std::string> path);
  bool pick_pending() const { return !picks_.empty(); }
  bool choice_pending() const { return !choices_.empty(); }
  bool file_name_pending() const { return !file_names_.empty(); }
  // Runs with the name when a save-file dialog is answered with one,
  // before the caller writes anything (apps/headless/gui_on_demand.h).
  void before_saving(std::function<void(const std::string& name)> hook) { before_saving_ = std::move(hook); }

  std::vector<std::string> take_messages();
  std::vector<SearchRecord> take_searches();
  bool has_messages() const { return !messages_.empty(); }
  // Whether every message since the last take was a warning (the run went
  // on after it, as a printout the printer's margins cut).
  bool only_warnings() const { return refusals_ == 0; }
  // An answer that did not fit its dialog (a row past the end of the list,
  // a code the list does not hold); that dialog was cancelled.
  std::optional<std::string> take_answer_error();

  void show_message(const std::string& text, vcl::MessageKind kind) override;
  std::optional<int> pick_one(const vcl::SearchRequest& request) override;
  std::optional<std::vector<int>> choose_many(const vcl::SearchRequest& request) override;
  std::optional<std::string> input_text(const std::string& caption, const std::string& prompt,
                                        const std::string& initial) override;
  std::optional<std::string> save_file_name(const std::string& title, const std::vector<vcl::FileFilter>& filters,
                                            const std::string& suggested) override;

 private:
  void record(const vcl::SearchRequest& request);
  void answer_error(std::string text);

  template <class T>
  struct Answer {
    bool cancel{false};
    T value{};
  };
  std::deque<Answer<int>> picks_;
  std::deque<Answer<std::vector<std::string>>> choices_;
  std::deque<Answer<std::string>> texts_;
  std::deque<Answer<std::string>> file_names_;
  std::vector<std::string> messages_;
  int refusals_{0};  // messages other than warnings among messages_
  std::vector<SearchRecord> searches_;
  std::optional<std::string> answer_error_;
  std::function<void(const std::string& name)> before_saving_;
  std::function<void(const UnansweredDialog&)> ask_;
  bool record_rows_{true};
};

}  // namespace app
