#pragma once
// The framework's text routines that screens build their rules on.
#include <string>

namespace host {

// True when the text is empty or holds only blanks.
bool EmptyString(const std::string& text);
// The text without leading and trailing blanks.
std::string AllTrim(const std::string& text);
// The text fitted to `width`: blanks around it are dropped; a shorter
// number gets leading zeros ("8" -> "08", "1" -> "0001"); a longer text
// keeps its last `width` characters; any other text stays as trimmed
// ("AB" stays "AB"). The empty text and a text of blanks give "".
std::string Ajusta(const std::string& text, int width);
// The value rounded to `decimals` places, halves away from zero.
long double RoundDec(long double value, int decimals);

}  // namespace host
