/*
 * Finds and removes three-byte direction controls by looking for their shared lead byte and then
 * checking the two bytes after it.
 */
#include "host/report/engine/field_text.h"

#include <cstring>

namespace host::report {
namespace {

// The length of the control at `at` (always 3 bytes in UTF-8), 0 for none.
std::size_t control_at(std::string_view text, std::size_t at) {
  // The length is checked first, so a sequence cut off at the end of the text is kept as ordinary
  // bytes.
  if (at + 2 >= text.size() || text[at] != '\xE2') return 0;
  const auto second = static_cast<unsigned char>(text[at + 1]);
  const auto third = static_cast<unsigned char>(text[at + 2]);
  if (second == 0x80 && third >= 0xAA && third <= 0xAE) return 3;  // U+202A..U+202E
  if (second == 0x81 && third >= 0xA6 && third <= 0xA9) return 3;  // U+2066..U+2069
  return 0;
}

}  // namespace

bool has_bidi_controls(std::string_view text) {
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  for (const char* at = begin; at < end;) {
    const void* found = std::memchr(at, '\xE2', static_cast<std::size_t>(end - at));
    if (found == nullptr) return false;
    const auto offset = static_cast<std::size_t>(static_cast<const char*>(found) - begin);
    if (control_at(text, offset) != 0) return true;
    // Other characters share the lead byte, such as the euro sign (E2 82 AC), so the search
    // resumes just past it.
    at = begin + offset + 1;
  }
  return false;
}

void drop_bidi_controls(std::string_view text, std::string& out) {
  // `text` must not view `out`, which is emptied before it is read.
  out.clear();
  for (std::size_t at = 0; at < text.size();) {
    if (const auto length = control_at(text, at)) {
      at += length;
      continue;
    }
    out += text[at++];
  }
}

std::string without_bidi_controls(std::string_view text) {
  std::string out;
  // Text without controls is copied whole, skipping the byte-by-byte rebuild.
  if (!has_bidi_controls(text)) return std::string(text);
  drop_bidi_controls(text, out);
  return out;
}

}  // namespace host::report
