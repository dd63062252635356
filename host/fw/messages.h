#pragma once
// A message catalogue: one entry a line, "key|text".
#include <string>
#include <string_view>
#include <vector>

#include "host/vcl/component.h"

namespace host {

class TMessages : public vcl::TComponent {
 public:
  using vcl::TComponent::TComponent;
  std::string ClassName() const override { return "TMessages"; }

  const std::vector<std::string>& Lines() const { return lines_; }
  void Lines(std::vector<std::string> lines) { lines_ = std::move(lines); }
  // The text after the first "|" of the line whose key matches exactly;
  // a missing key is a programming error reported with the key's name
  // (std::out_of_range), so a typo never shows an empty message.
  std::string Msg(std::string_view key) const;
  bool Has(std::string_view key) const;

 private:
  std::vector<std::string> lines_;
};

// Replaces each "%s" of the text with the next argument, in order. The
// arguments are what a user typed or a database held: their control bytes
// are shown escaped (EchoText).
std::string Format(const std::string& text, const std::vector<std::string>& args);

// Text echoed in a message with its control bytes (NUL included) as \xNN,
// so none can cut, garble or fake the message: "0\x01" for "0" + 0x01; the
// C1 controls of UTF-8 (U+0080 to U+009F, which some terminals obey) as
// \u0080 to \u009f.
std::string EchoText(std::string_view text);
// A whole message as shown on a terminal or in a log: EchoText, but its
// line breaks stay, since a message may have several lines.
std::string EchoMessage(std::string_view text);

}  // namespace host
