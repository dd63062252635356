#pragma once
// A list of text lines, the form statement texts and other multi-line
// settings are written in.
#include <string>
#include <string_view>
#include <vector>

namespace host::db {

class TStrings {
 public:
  TStrings() = default;
  TStrings(std::initializer_list<std::string> lines) : lines_(lines) {}

  void Add(std::string line) { lines_.push_back(std::move(line)); }
  void Clear() { lines_.clear(); }
  int Count() const { return static_cast<int>(lines_.size()); }
  // Throws std::out_of_range for an index outside 0..Count()-1.
  std::string& operator[](int index) { return lines_.at(static_cast<std::size_t>(index)); }
  const std::string& operator[](int index) const { return lines_.at(static_cast<std::size_t>(index)); }
  const std::vector<std::string>& lines() const { return lines_; }

  // Lines joined with "\n" (no newline after the last one).
  std::string Text() const;
  // Replaces the lines by those of the text, split at "\n" or "\r\n".
  void SetText(std::string_view text);

  friend bool operator==(const TStrings&, const TStrings&) = default;

 private:
  std::vector<std::string> lines_;
};

}  // namespace host::db
