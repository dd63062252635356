#pragma once
// The dialogs a front-end supplies: the desktop shows real windows, the
// headless host answers from a queue. Rows are 0-based in every answer.
#include <optional>
#include <string>
#include <vector>

#include "host/vcl/search_rows.h"

namespace vcl {

enum class MessageKind { Error, Warning, Information };

struct SearchColumn {
  std::string title;
  int display_width{10};  // in characters
};

struct SearchRequest {
  std::string title;
  std::string empty_text;  // shown instead of a list when there are no rows
  std::vector<SearchColumn> columns;
  SearchRows rows;
  int key_column{0};
  std::vector<int> preselected;  // rows already chosen (multi-select only)
};

struct FileFilter {
  std::string description;  // "PDF (*.pdf)"
  std::string extension;    // "pdf"
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  virtual void show_message(const std::string& text, MessageKind kind) = 0;
  // Single pick; nullopt when the user cancels (or the list is empty).
  virtual std::optional<int> pick_one(const SearchRequest& request) = 0;
  // Multi-select; nullopt when the user cancels.
  virtual std::optional<std::vector<int>> choose_many(const SearchRequest& request) = 0;
  virtual std::optional<std::string> input_text(const std::string& caption, const std::string& prompt,
                                                const std::string& initial) = 0;
  virtual std::optional<std::string> save_file_name(const std::string& title, const std::vector<FileFilter>& filters,
                                                    const std::string& suggested) = 0;
};

}  // namespace vcl
