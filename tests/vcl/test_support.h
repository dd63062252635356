#pragma once
// Helpers shared by the component model's tests: forms on the process's
// application, cleaned away after each test, and an event log.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/vcl/forms.h"

namespace vcl::testing_support {

inline void destroy_all_forms() {
  TApplication& application = Application();
  for (TForm* form : application.Forms()) application.DestroyComponent(*form);
  application.SetFrontEnd(nullptr);
}

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    form = &Application().Make<TForm>("frmTest");
    form->Show();
  }
  void TearDown() override { destroy_all_forms(); }

  // Logs "exit:<name>" and "enter:<name>" for the control.
  void watch(TWinControl& control) {
    control.OnExit = [this](TObject* sender) { log.push_back("exit:" + dynamic_cast<TComponent*>(sender)->Name()); };
    control.OnEnter = [this](TObject* sender) { log.push_back("enter:" + dynamic_cast<TComponent*>(sender)->Name()); };
  }

  template <class T>
  T& add(const std::string& name, TWinControl& parent) {
    auto& control = form->Make<T>(name);
    control.Parent(&parent);
    return control;
  }

 public:  // case tables in the tests reach these through the fixture
  TForm* form{nullptr};
  std::vector<std::string> log;
};

class RecordingFrontEnd : public FrontEnd {
 public:
  void show_message(const std::string& text, MessageKind kind) override { messages.push_back({text, kind}); }
  std::optional<int> pick_one(const SearchRequest&) override { return std::nullopt; }
  std::optional<std::vector<int>> choose_many(const SearchRequest&) override { return std::nullopt; }
  std::optional<std::string> input_text(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> save_file_name(const std::string&, const std::vector<FileFilter>&,
                                            const std::string&) override {
    return std::nullopt;
  }
  struct Message {
    std::string text;
    MessageKind kind;
  };
  std::vector<Message> messages;
};

}  // namespace vcl::testing_support
