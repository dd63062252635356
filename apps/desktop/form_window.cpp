#include "apps/desktop/form_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScrollArea>

#include "apps/desktop/form_view.h"
#include "apps/desktop/icons.h"
#include "apps/desktop/qt_text.h"
#include "apps/desktop/user_actions.h"

namespace desktop {

namespace {

vcl::TWindowState model_state(Qt::WindowStates state) {
  if (state & Qt::WindowMinimized) return vcl::TWindowState::wsMinimized;
  if (state & Qt::WindowMaximized) return vcl::TWindowState::wsMaximized;
  return vcl::TWindowState::wsNormal;
}

}  // namespace

FormWindow::FormWindow(vcl::TForm& form, QWidget* parent)
    : QMdiSubWindow(parent), form_(&form), scroll_(new QScrollArea(this)), view_(new FormView(form, scroll_)) {
  setObjectName(qt_text(form.Name()) + QStringLiteral("Window"));
  setWindowIcon(application_icon());
  scroll_->setObjectName(QStringLiteral("formScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(false);
  // The focus belongs to the form's controls, never to the frame around them.
  scroll_->setFocusPolicy(Qt::NoFocus);
  scroll_->setWidget(view_);
  setWidget(scroll_);
  // In a window smaller than the form, the control the focus reaches
  // scrolls into sight.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget* /*old*/, QWidget* now) {
    if (now != nullptr && view_->isAncestorOf(now)) scroll_->ensureWidgetVisible(now, 4, 4);
  });
  setAttribute(Qt::WA_DeleteOnClose, false);
  const vcl::TRect bounds = form.Bounds();
  move(view_->scaled(bounds.Left), view_->scaled(bounds.Top));
  resize(design_size());
  if (form.BorderStyle() != vcl::TFormBorderStyle::bsSizeable) {
    setWindowFlags(windowFlags() & ~Qt::WindowMaximizeButtonHint);
  }
  apply_caption();
  connect(this, &QMdiSubWindow::windowStateChanged, this, &FormWindow::state_changed_by_user);
}

// QMdiSubWindow's own destructor still reports a state change, when this
// part of the object is already gone: the slot must be cut off first.
FormWindow::~FormWindow() {
  disconnect(this, &QMdiSubWindow::windowStateChanged, this, nullptr);
  disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

QSize FormWindow::design_size() const {
  if (form_ == nullptr) return size();
  // The form whole, with the frame and the title around it (the scroll
  // area's own hint is bounded, so it is left out of the sum).
  const QSize decorations = sizeHint() - scroll_->sizeHint();
  const QSize whole = view_->size() + decorations + QSize(2, 2) * scroll_->frameWidth();
  return QSize(view_->scaled(form_->Width()), view_->scaled(form_->Height())).expandedTo(whole);
}

void FormWindow::fit_to_form() {
  const QSize missing = view_->size() + QSize(2, 2) * scroll_->frameWidth() - scroll_->size();
  if (missing.width() > 0 || missing.height() > 0) resize(size() + missing.expandedTo(QSize(0, 0)));
}

void FormWindow::apply_caption() {
  if (form_ == nullptr) return;
  setWindowTitle(qt_text(form_->Caption()));
}

void FormWindow::apply_state() {
  if (form_ == nullptr) return;
  syncing_ = true;
  switch (form_->WindowState()) {
    case vcl::TWindowState::wsMinimized:
      if (!isMinimized()) showMinimized();
      break;
    case vcl::TWindowState::wsMaximized:
      if (!isMaximized()) showMaximized();
      break;
    case vcl::TWindowState::wsNormal:
      if (isMinimized() || isMaximized() || isHidden()) showNormal();
      break;
  }
  syncing_ = false;
}

void FormWindow::state_changed_by_user(Qt::WindowStates old_state, Qt::WindowStates new_state) {
  if (syncing_ || form_ == nullptr || in_user_action()) return;
  const vcl::TWindowState wanted = model_state(new_state);
  if (model_state(old_state) == wanted || form_->WindowState() == wanted) return;
  vcl::TForm* form = form_;
  run_user_action([form, wanted] { form->WindowState(wanted); });
}

void FormWindow::closeEvent(QCloseEvent* event) {
  if (form_ == nullptr) {
    event->accept();
    return;
  }
  // The model answers the close: a form it frees is detached (and this
  // window deleted later) while the action runs.
  event->ignore();
  vcl::TForm* form = form_;
  run_user_action([form] { form->Close(); });
}

void FormWindow::detach() {
  form_ = nullptr;
  view_->detach();
  hide();
  deleteLater();
}

}  // namespace desktop
