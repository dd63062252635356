#pragma once
// A screen opened as the host opens it, on the bundled sample database,
// with dialogs answered from queues and every message recorded.
#include <gtest/gtest.h>

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "host/db/data_module.h"
#include "host/fw/session.h"
#include "host/report/report_front_end.h"
#include "host/vcl/forms.h"
#include "module/cli_vmq35000.h"
#include "screen/frm_mapa_ente_paren.h"

namespace screen_test {

class QueueFrontEnd final : public vcl::FrontEnd {
 public:
  std::vector<std::string> messages;
  std::vector<vcl::SearchRequest> searches;
  std::deque<std::optional<int>> picks;
  std::deque<std::optional<std::vector<std::string>>> choices;  // keys to choose
  std::deque<std::optional<std::string>> file_names;

  void show_message(const std::string& text, vcl::MessageKind) override { messages.push_back(text); }
  std::optional<int> pick_one(const vcl::SearchRequest& request) override {
    searches.push_back(request);
    if (picks.empty()) return std::nullopt;
    auto answer = picks.front();
    picks.pop_front();
    return answer;
  }
  std::optional<std::vector<int>> choose_many(const vcl::SearchRequest& request) override {
    searches.push_back(request);
    if (choices.empty() || !choices.front()) {
      if (!choices.empty()) choices.pop_front();
      return std::nullopt;
    }
    std::vector<int> rows;
    for (const auto& key : *choices.front())
      for (std::size_t row = 0; row < request.rows.size(); ++row)
        if (request.rows[row][static_cast<std::size_t>(request.key_column)] == key)
          rows.push_back(static_cast<int>(row));
    choices.pop_front();
    return rows;
  }
  std::optional<std::string> input_text(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> save_file_name(const std::string&, const std::vector<vcl::FileFilter>&,
                                            const std::string&) override {
    if (file_names.empty()) return std::nullopt;
    auto answer = file_names.front();
    file_names.pop_front();
    return answer;
  }
};

struct SessionSetup {
  std::string branch{"0001"};
  std::string branch_name{"Hospital Central"};
  bool bound_to_branch{false};
  std::string operator_code{"ADMIN"};
};

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { start(SessionSetup{}); }
  void TearDown() override;

  void start(const SessionSetup& session);
  // As the host does it: IniProc through the dispatch boundary.
  void open();
  void close();
  Cli_Vmq35000::TfrmMapaEnteParen& screen() { return *Cli_Vmq35000::frmMapaEnteParen; }

  // User actions, each through the dispatch boundary; false when the
  // action ended with an error (a message was shown).
  bool focus(vcl::TWinControl& control);
  bool type(vcl::TCustomEdit& field, const std::string& keys);
  bool click(vcl::TControl& control);
  std::string focused_name();
  std::string last_message() const { return front.messages.empty() ? "" : front.messages.back(); }

  QueueFrontEnd front;
};

}  // namespace screen_test
