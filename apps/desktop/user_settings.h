#pragma once
// The desktop's own memory of the user's choices (last folders, window
// places, the last report), in the user's settings, apart from the host's
// settings file.
#include <QSettings>

namespace desktop {

inline QSettings user_settings() {
  return QSettings(QSettings::UserScope, QStringLiteral("vmq35000"), QStringLiteral("vmq35000"));
}

}  // namespace desktop
