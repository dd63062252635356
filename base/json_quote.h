#pragma once
#include <string>
#include <string_view>

namespace base {

// The text as a JSON string literal, quotes included, appended to `out`.
// Bytes that are not UTF-8 become U+FFFD, so every line stays one any JSON
// reader takes; the controls and DEL go out as \u00XX (a terminal showing
// the line obeys none of them), save \n \r \t.
void append_json_string(std::string& out, std::string_view text);
std::string json_quote(std::string_view text);

}  // namespace base
