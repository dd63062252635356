/*
 * Appends hex digits to a caller's string, with UTF-16 units built on the four-digit form.
 */
#include "host/report/pages/pdf_text.h"

namespace host::report::detail {

void hex4(std::string& out, std::uint32_t value) {
  static constexpr char digits[] = "0123456789ABCDEF";
  // High digit first; bits above the low 16 are dropped.
  for (int shift = 12; shift >= 0; shift -= 4) out.push_back(digits[value >> shift & 0xf]);
}

void utf16_hex(std::string& out, const std::u32string& characters) {
  for (const auto c : characters) {
    if (c >= 0x10000) {
      // A surrogate pair: U+1F600 gives D83D, then DE00.
      hex4(out, 0xd800 + ((c - 0x10000) >> 10));
      hex4(out, 0xdc00 + ((c - 0x10000) & 0x3ff));
    } else {
      hex4(out, c);
    }
  }
}

}  // namespace host::report::detail
