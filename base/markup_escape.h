#pragma once
#include <string>
#include <string_view>

namespace base {

// The text with & < > " ' as entities, safe in XML or HTML content and in
// an attribute either quote delimits; appended to `out`. A text with none
// of them goes out as one append.
void append_markup_escaped(std::string& out, std::string_view text);
std::string markup_escaped(std::string_view text);
bool needs_markup_escape(std::string_view text);

}  // namespace base
