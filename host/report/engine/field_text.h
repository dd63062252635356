#pragma once
// A field's text as every output shows it. The Unicode embedding, override
// and isolate controls (U+202A–U+202E, U+2066–U+2069) reorder what follows
// them when drawn: a stored "21-MLC" after an override prints "CLM-12", and
// a page laid out by one renderer disagrees with a label laid out by
// another. They are dropped where a field's text enters the outputs, so
// each shows the text in its stored order; right-to-left letters keep their
// own direction, which every renderer takes from the letters themselves.
#include <string>
#include <string_view>

namespace host::report {

bool has_bidi_controls(std::string_view text);
// `text` without them, into `out` (cleared first).
void drop_bidi_controls(std::string_view text, std::string& out);
std::string without_bidi_controls(std::string_view text);

}  // namespace host::report
