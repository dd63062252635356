#pragma once
// Qt tells on standard error each time a font it tries lacks the shaping
// tables of a script ("OpenType support missing for ..."), though the text
// is then drawn by a fallback font and reads right. A batch run's standard
// error lands in the system journal, where these say nothing to act on.
namespace app {

// From now on, drops those messages and passes every other one on.
void drop_font_support_warnings();

}  // namespace app
