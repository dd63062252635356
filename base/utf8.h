#pragma once
#include <cstddef>
#include <string_view>

namespace base {

// Bytes of the well-formed UTF-8 character at the start of `text`, or 0
// where they are not one: a stray or missing continuation, an overlong
// form, a surrogate, past U+10FFFF. An ASCII byte is a character of one.
std::size_t utf8_character_size(std::string_view text);
bool is_valid_utf8(std::string_view text);

}  // namespace base
