#pragma once
// Hex forms of a PDF's codes and texts.
#include <cstdint>
#include <string>

namespace host::report::detail {

// Four upper-case hex digits: a two-byte code.
void hex4(std::string& out, std::uint32_t value);
// The characters as UTF-16BE in hex digits, without a byte order mark.
void utf16_hex(std::string& out, const std::u32string& characters);

}  // namespace host::report::detail
