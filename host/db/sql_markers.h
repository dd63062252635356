#pragma once
// Scanning of :NAME parameter markers in statement text. A marker is a
// colon followed by a letter or underscore and then letters, digits or
// underscores. Text inside '...' literals (with '' escapes), "..." quoted
// identifiers and -- or /* */ comments holds no marker, nor does the ::
// cast operator (x::text).
#include <string>
#include <string_view>
#include <vector>

namespace host::db {

// Distinct marker names, without the colon, in order of first appearance.
// Names compare case-insensitively; the first spelling is kept.
std::vector<std::string> parameter_markers(std::string_view sql);

// Rewrites each marker occurrence to "?" for engines that bind by position;
// `order` receives the marker name of each "?" in turn, so a name used
// twice is bound twice. Comments become a single space (an optimizer hint
// /*+ ... */ is kept), so an engine or a client library that scans the text
// itself never mistakes a colon or a question mark in a comment for a
// marker.
std::string to_positional(std::string_view sql, std::vector<std::string>& order);

}  // namespace host::db
