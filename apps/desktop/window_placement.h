#pragma once
// Where a top-level window opens: where the user left it last time (kept
// per window kind in the user's settings), else at its preferred size,
// and always within the available area of its screen, so that no status
// bar or button ends up out of reach on a small or scaled screen.
#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

namespace desktop {

// The part of `available` a window of `wanted` size (frame included)
// takes: the size capped to the area, the position moved inside it.
QRect fit_within(const QRect& wanted, const QRect& available);

// Before the window is shown: restores the geometry kept under `kind`
// (or gives it `preferred`, centred on `near` or on its screen), then
// keeps it within the screen's available area.
void place_window(QWidget& window, const QString& kind, QSize preferred, const QWidget* near = nullptr);
// When the window closes: keeps its geometry under `kind`.
void keep_placement(const QWidget& window, const QString& kind);

}  // namespace desktop
