#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls.h"
#include "front_end.h"

namespace vcl {

enum class TFormStyle { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog };
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;

class TApplication;

class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* AOwner, std::string name = {});
  ~TForm() override;
  std::string ClassName() const override { return "TForm"; }

  TFormStyle FormStyle() const { return form_style_; }
  void FormStyle(TFormStyle value) { form_style_ = value; }
  TFormBorderStyle BorderStyle() const { return border_style_; }
  void BorderStyle(TFormBorderStyle value) { border_style_ = value; }
  TWindowState WindowState() const { return window_state_; }
  void WindowState(TWindowState value);
  int PixelsPerInch() const { return pixels_per_inch_; }
  void PixelsPerInch(int value) { pixels_per_inch_ = value; }

  // Makes the form visible and brings it to the front; the application
  // activates it (OnActivate) when it was not the active form.
  void Show();
  void Refresh();  // repaint now
  int RefreshCount() const { return refresh_count_; }
  // Asks to close: OnClose decides the action (caHide by default for
  // normal forms, caMinimize for MDI children, as the platform does); with
  // caFree the application destroys the form once the current action ends.
  void Close();

  TWinControl* ActiveControl() const { return active_control_; }
  // Moves the focus inside this form: OnExit of the control losing it and
  // of each container it leaves (innermost first), then OnEnter down to the
  // new one. A handler that throws stops the move where the focus then is;
  // a handler that moves the focus elsewhere wins over this move.
  void FocusControl(TWinControl* control);
  // Focuses the first control in tab order (depth first) that can take the
  // focus and is a tab stop; does nothing when there is none.
  void SelectFirst();

  TNotifyEvent OnCreate;
  TNotifyEvent OnActivate;
  TNotifyEvent OnDeactivate;
  TCloseEvent OnClose;

 private:
  friend class TApplication;
  friend class TControl;
  friend class TWinControl;
  // A dying control must not stay the active one nor be remembered as exited.
  void forget_control(TWinControl& control);
  TFormStyle form_style_{TFormStyle::fsNormal};
  TFormBorderStyle border_style_{TFormBorderStyle::bsSizeable};
  TWindowState window_state_{TWindowState::wsNormal};
  int pixels_per_inch_{96};
  int refresh_count_{0};
  TWinControl* active_control_{nullptr};
  // Bookkeeping of the focus move in progress (moves nest when a handler
  // moves the focus itself): the controls whose OnExit already ran, the
  // nesting depth and a counter that changes on every change of focus.
  std::vector<TWinControl*> exited_;
  int focus_depth_{0};
  unsigned focus_generation_{0};
};

// What a front-end learns of the model; every call is made after the
// change, on the user-interface thread.
class ModelObserver {
 public:
  virtual ~ModelObserver() = default;
  virtual void control_changed(TControl&) {}
  virtual void focus_changed(TForm&, TWinControl* /*now focused*/) {}
  virtual void form_shown(TForm&) {}
  virtual void form_state_changed(TForm&) {}
  virtual void form_destroying(TForm&) {}
};

// Thrown by the framework to end a user action silently (the message, if
// any, was already shown).
struct EAbort : std::exception {
  const char* what() const noexcept override { return "Operation aborted"; }
};

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;
  std::string ClassName() const override { return "TApplication"; }

  // Constructs the form with the application as owner, stores it in
  // `reference`, then runs its OnCreate (so the derived form's wiring is in
  // place). When OnCreate throws, the form is destroyed, `reference` keeps
  // its earlier value and the error propagates.
  template <class T>
  void CreateForm(T*& reference) {
    auto& form = Make<T>();
    try {
      run_on_create(form);
    } catch (...) {
      DestroyComponent(form);
      throw;
    }
    reference = &form;
  }

  std::vector<TForm*> Forms() const;
  TForm* ActiveForm() const { return active_form_; }
  // Gives activation to `form` (OnDeactivate of the previous one first);
  // nullptr: another window of the host takes it.
  void Activate(TForm* form);

  // The single boundary every user action passes through: runs `action`,
  // swallows EAbort, shows any other error's message through the
  // front-end, then destroys the forms released meanwhile. Returns false
  // when the action ended with an error (EAbort included).
  bool Dispatch(const std::function<void()>& action);
  // Shows an error's message as the host's standard handling does.
  void ShowException(const std::exception& error);

  // Destroys the form once the current action has ended (at once when no
  // action runs).
  void Release(TForm& form);

  FrontEnd& Front() const { return *front_end_; }
  void SetFrontEnd(FrontEnd* front_end);  // not owned; nullptr: a silent default
  void AddObserver(ModelObserver* observer);
  void RemoveObserver(ModelObserver* observer);
  void notify_control_changed(TControl& control);
  void notify_focus_changed(TForm& form, TWinControl* control);
  void notify_form_shown(TForm& form);
  void notify_form_state_changed(TForm& form);
  void notify_form_destroying(TForm& form);

 private:
  friend class TForm;
  void forget_form(TForm& form);  // a form being destroyed leaves every list
  void run_on_create(TForm& form);
  void destroy_released();
  TForm* active_form_{nullptr};
  int dispatch_depth_{0};
  std::vector<TForm*> released_;
  FrontEnd* front_end_{nullptr};
  std::unique_ptr<FrontEnd> default_front_end_;
  std::vector<ModelObserver*> observers_;
};

// The process's application object.
TApplication& Application();

}  // namespace vcl
