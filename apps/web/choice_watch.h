#pragma once
// The session's dialogs, passed on to the headless ones, with each choice
// confirmed in a multi-select search kept as the hints show it: the page
// gets the summary, never the list's rows.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apps/selection_summary.h"
#include "host/vcl/front_end.h"

namespace web {

class ChoiceWatch final : public vcl::FrontEnd {
 public:
  explicit ChoiceWatch(vcl::FrontEnd& inner) : inner_(inner) {}

  // The last choice confirmed since the previous take; nullopt when none
  // was (none asked, or cancelled).
  std::optional<app::ChosenEntries> take_choice() { return std::exchange(choice_, std::nullopt); }

  void show_message(const std::string& text, vcl::MessageKind kind) override { inner_.show_message(text, kind); }
  std::optional<int> pick_one(const vcl::SearchRequest& request) override { return inner_.pick_one(request); }
  std::optional<std::vector<int>> choose_many(const vcl::SearchRequest& request) override;
  std::optional<std::string> input_text(const std::string& caption, const std::string& prompt,
                                        const std::string& initial) override {
    return inner_.input_text(caption, prompt, initial);
  }
  std::optional<std::string> save_file_name(const std::string& title, const std::vector<vcl::FileFilter>& filters,
                                            const std::string& suggested) override {
    return inner_.save_file_name(title, filters, suggested);
  }

 private:
  vcl::FrontEnd& inner_;
  std::optional<app::ChosenEntries> choice_;
};

}  // namespace web
