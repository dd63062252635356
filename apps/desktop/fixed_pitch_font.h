#pragma once
// A font whose letters all have one width, for text whose columns must
// line up (SQL): the desktop's own fixed font when it truly is one, else
// the first installed family of the usual monospaced ones. A font set can
// map the generic "monospace" to a face with proportional letters.
#include <QFont>

namespace desktop {

QFont fixed_pitch_font();

}  // namespace desktop
