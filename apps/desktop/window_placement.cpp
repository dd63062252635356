#include "apps/desktop/window_placement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

#include "apps/desktop/user_settings.h"

namespace desktop {

namespace {

QString key_of(const QString& kind) { return QStringLiteral("janelas/") + kind; }

const QScreen* screen_for(const QWidget& window, const QWidget* near) {
  if (near != nullptr && near->screen() != nullptr) return near->screen();
  if (window.screen() != nullptr) return window.screen();
  return QApplication::primaryScreen();
}

// What the window manager adds around the client area. Nothing is known
// before it has framed the window once, and it may tell only after the
// window's last move: under a window manager a generous title bar's and
// border's worth is kept free until then (the offscreen platform of the
// tests has no frame to wait for).
constexpr QSize kGuessedFrame{16, 48};

QSize frame_extra(const QWidget& window) {
  const QSize extra = window.frameGeometry().size() - window.geometry().size();
  if (window.isVisible() || extra.width() > 0 || extra.height() > 0) return extra.expandedTo(QSize(0, 0));
  if (QGuiApplication::platformName() == QLatin1String("offscreen")) return {0, 0};
  return kGuessedFrame;
}

// Where the window goes for its frame to start at `corner`. While the frame
// is a guess, the window manager may take the point for the client's or
// the frame's: inset by the guessed borders, the frame is on the screen
// either way.
QPoint position_for(QPoint corner, QSize extra) {
  if (extra != kGuessedFrame) return corner;
  const int border = kGuessedFrame.width() / 2;
  return corner + QPoint(border, kGuessedFrame.height() - border);
}

// Keeps the whole frame within the screen once it is shown: only then does
// the window manager tell how much its frame adds.
void refit(QWidget& window) {
  const QScreen* screen = window.screen();
  if (screen == nullptr) return;
  const QRect frame = window.frameGeometry();
  const QRect fitted = fit_within(frame, screen->availableGeometry());
  if (fitted == frame) return;
  const QSize extra = frame.size() - window.size();
  window.resize(fitted.size() - extra);
  window.move(fitted.topLeft());
}

// A window manager frames a window some time after it is shown, and tells
// the frame's size only then (moving the window to make room for it): the
// window is fitted again on every move or resize after a show until its
// frame is known, and once more when it is.
class RefitOnShow final : public QObject {
 public:
  static constexpr const char* kName = "refitOnShow";
  explicit RefitOnShow(QWidget& window) : QObject(&window) {
    setObjectName(QLatin1String(kName));
    window.installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* window = static_cast<QWidget*>(watched);
    switch (event->type()) {
      case QEvent::Show:
        framed_ = false;
        later(*window);
        break;
      case QEvent::Move:
      case QEvent::Resize:
        if (!framed_ && window->isVisible()) later(*window);
        break;
      default:
        break;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  void later(QWidget& window) {
    QTimer::singleShot(0, &window, [this, &window] {
      const QSize extra = window.frameGeometry().size() - window.size();
      if (extra.width() > 0 || extra.height() > 0) framed_ = true;
      refit(window);
    });
  }
  bool framed_{false};
};

}  // namespace

QRect fit_within(const QRect& wanted, const QRect& available) {
  if (!available.isValid()) return wanted;
  QRect fitted(wanted.topLeft(), wanted.size().boundedTo(available.size()));
  fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.right() + 1 - fitted.width()));
  fitted.moveTop(std::clamp(fitted.top(), available.top(), available.bottom() + 1 - fitted.height()));
  return fitted;
}

void place_window(QWidget& window, const QString& kind, QSize preferred, const QWidget* near) {
  const QScreen* screen = screen_for(window, near);
  const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
  const QSize extra = frame_extra(window);
  const QSettings settings = user_settings();
  const QString key = key_of(kind);
  const QRect kept = settings.value(key + QStringLiteral("/geometry")).toRect();
  if (kept.isValid()) {
    // Where its frame was, at the size its content had.
    window.resize(kept.size());
    window.move(kept.topLeft());
  } else {
    const QRect centre_of = near != nullptr ? near->window()->frameGeometry() : available;
    QRect wanted(QPoint(0, 0), preferred + extra);
    wanted.moveCenter(centre_of.center());
    window.resize(preferred);
    window.move(wanted.topLeft());
  }
  // The minimum size of the window's layout may be more than the screen
  // has: the screen wins, the content scrolls or shrinks.
  if (QLayout* layout = window.layout()) layout->setSizeConstraint(QLayout::SetNoConstraint);
  const QRect frame(window.pos(), window.size() + extra);
  const QRect fitted = fit_within(frame, available);
  window.setMinimumSize(window.minimumSize().boundedTo(fitted.size() - extra));
  window.resize(fitted.size() - extra);
  // Where the user left it, exactly; a first place inset while the frame
  // is only a guess.
  window.move(kept.isValid() ? fitted.topLeft() : position_for(fitted.topLeft(), extra));
  if (window.findChild<QObject*>(QLatin1String(RefitOnShow::kName), Qt::FindDirectChildrenOnly) == nullptr)
    new RefitOnShow(window);
  if (settings.value(key + QStringLiteral("/maximized")).toBool())
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
}

void keep_placement(const QWidget& window, const QString& kind) {
  QSettings settings = user_settings();
  const QString key = key_of(kind);
  const bool maximized = window.isMaximized();
  settings.setValue(key + QStringLiteral("/maximized"), maximized);
  // A maximized window keeps the place it goes back to.
  const QRect normal = window.normalGeometry();
  if (maximized && normal.isValid()) {
    const QPoint frame_offset = window.geometry().topLeft() - window.pos();
    settings.setValue(key + QStringLiteral("/geometry"), QRect(normal.topLeft() - frame_offset, normal.size()));
  } else {
    settings.setValue(key + QStringLiteral("/geometry"), QRect(window.pos(), window.size()));
  }
}

}  // namespace desktop
