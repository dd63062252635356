#pragma once
// The dialogs of the host routines as real windows: message boxes, the
// search lists, a text input and the save-file dialog.
#include <QPointer>
#include <QWidget>

#include "host/vcl/front_end.h"

namespace desktop {

class DesktopFrontEnd final : public vcl::FrontEnd {
 public:
  // Dialogs open over the active window, else over `main_window`.
  explicit DesktopFrontEnd(QWidget* main_window = nullptr) : main_window_(main_window) {}

  void show_message(const std::string& text, vcl::MessageKind kind) override;
  std::optional<int> pick_one(const vcl::SearchRequest& request) override;
  std::optional<std::vector<int>> choose_many(const vcl::SearchRequest& request) override;
  std::optional<std::string> input_text(const std::string& caption, const std::string& prompt,
                                        const std::string& initial) override;
  std::optional<std::string> save_file_name(const std::string& title, const std::vector<vcl::FileFilter>& filters,
                                            const std::string& suggested) override;

 private:
  QWidget* dialog_parent() const;
  QPointer<QWidget> main_window_;
};

// The name the user chose, with the chosen filter's extension added when
// it carries none of the filters' extensions.
std::string with_filter_extension(const std::string& chosen, const std::vector<vcl::FileFilter>& filters,
                                  const vcl::FileFilter* selected);

}  // namespace desktop
