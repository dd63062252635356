#pragma once
// Small images of the tool and search buttons, painted here so the host
// needs no icon theme.
#include <QIcon>

namespace desktop {

enum class ButtonImage { Print, Preview, SaveAs, Edit, Search, Calendar };

QIcon button_icon(ButtonImage image);
// The program's own icon (the window and the application).
QIcon application_icon();

}  // namespace desktop
