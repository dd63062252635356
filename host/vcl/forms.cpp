#include "host/vcl/forms.h"

namespace vcl {

TForm::TForm(TComponent* AOwner, std::string name) : TWinControl(AOwner, std::move(name)) {
  // A form stays hidden until shown, so nothing on it takes the focus before.
  InitVisible(false);
}

TForm::~TForm() {
  TApplication& application = Application();
  application.notify_form_destroying(*this);
  application.forget_form(*this);
  DestroyComponents();
  active_control_ = nullptr;
}

void TForm::WindowState(TWindowState value) {
  window_state_ = value;
  // Told even when unchanged: the real window may have been moved to another
  // state by the user, and the front-end brings it back in line.
  Application().notify_form_state_changed(*this);
}

void TForm::Show() {
  Visible(true);
  TApplication& application = Application();
  application.notify_form_shown(*this);
  application.Activate(this);
}

void TForm::Refresh() {
  ++refresh_count_;
  Application().notify_control_changed(*this);
}

void TForm::Close() {
  TCloseAction action = form_style_ == TFormStyle::fsMDIChild ? TCloseAction::caMinimize : TCloseAction::caHide;
  if (OnClose) OnClose(this, action);
  switch (action) {
    case TCloseAction::caNone:
      break;
    case TCloseAction::caHide:
      Visible(false);
      if (Application().ActiveForm() == this) Application().Activate(nullptr);
      break;
    case TCloseAction::caMinimize:
      WindowState(TWindowState::wsMinimized);
      break;
    case TCloseAction::caFree:
      // May destroy the form at once when no action is running: touch
      // nothing of it afterwards.
      Application().Release(*this);
      break;
  }
}

}  // namespace vcl
