/*
 * Holds the application object, which runs user actions behind one exception guard, tracks the
 * active form and tells observers about changes. Dispatch counts its nesting; while the count is
 * above zero, Release only queues a form, and the outermost Dispatch destroys the queue after its
 * action. A form can therefore be released from its own handler. Messages go to the current front
 * end, or to a silent built-in one when none is set.
 */
#include <algorithm>

#include "host/vcl/forms.h"

namespace vcl {

namespace {

// Until a front-end plugs in, messages go nowhere and every question is
// answered as cancelled.
class SilentFrontEnd final : public FrontEnd {
 public:
  void show_message(const std::string&, MessageKind) override {}
  std::optional<int> pick_one(const SearchRequest&) override { return std::nullopt; }
  std::optional<std::vector<int>> choose_many(const SearchRequest&) override { return std::nullopt; }
  std::optional<std::string> input_text(const std::string&, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  std::optional<std::string> save_file_name(const std::string&, const std::vector<FileFilter>&,
                                            const std::string&) override {
    return std::nullopt;
  }
};

// Counts down even when an exception leaves the block. Copying is disabled because a copy would
// count down a second time for one count up.
class DepthScope {
 public:
  explicit DepthScope(int& depth) : depth_(depth) { ++depth_; }
  ~DepthScope() { --depth_; }
  DepthScope(const DepthScope&) = delete;
  DepthScope& operator=(const DepthScope&) = delete;

 private:
  int& depth_;
};

}  // namespace

TApplication::TApplication()
    : TComponent(nullptr, "Application"), default_front_end_(std::make_unique<SilentFrontEnd>()) {
  front_end_ = default_front_end_.get();
}

TApplication::~TApplication() {
  // Whoever watched is gone by now; the forms die without an audience.
  observers_.clear();
  // A form that shows a message while it is destroyed then reaches the built-in front end, not a
  // plugged-in one that may be gone already.
  front_end_ = default_front_end_.get();
  DestroyComponents();
}

void TApplication::run_on_create(TForm& form) {
  if (form.OnCreate) form.OnCreate(&form);
}

std::vector<TForm*> TApplication::Forms() const {
  std::vector<TForm*> forms;
  for (int i = 0; i < ComponentCount(); ++i) {
    if (auto* form = dynamic_cast<TForm*>(&Components(i))) forms.push_back(form);
  }
  return forms;
}

void TApplication::Activate(TForm* form) {
  if (form == active_form_) return;
  TForm* previous = active_form_;
  // Changed before the events run, so a handler may itself call Activate. The later tests against
  // active_form_ then drop the rest of this call: if A's OnDeactivate activates C while B was
  // coming in, B gets neither OnActivate nor the focus.
  active_form_ = form;
  if (previous != nullptr && previous->OnDeactivate) previous->OnDeactivate(previous);
  if (form != nullptr && form == active_form_ && form->OnActivate) form->OnActivate(form);
  // As a window system does: an activated form without a focused control
  // gives the focus to its first one (after OnActivate, which may have
  // closed some controls to the user).
  if (form != nullptr && form == active_form_ && form->ActiveControl() == nullptr && form->Visible())
    form->SelectFirst();
}

// Returns true only when the action ran to its end. EAbort stops it without a message, while other
// exceptions are shown, and none of these leaves the function.
bool TApplication::Dispatch(const std::function<void()>& action) {
  bool ok = false;
  {
    DepthScope scope(dispatch_depth_);
    try {
      action();
      ok = true;
    } catch (const EAbort&) {
    } catch (const std::exception& error) {
      ShowException(error);
    } catch (...) {
      front_end_->show_message("Unknown error", MessageKind::Error);
    }
  }
  // The scope above has already counted down here. A nested call still finds a depth above zero
  // and leaves the queue to the outermost one.
  if (dispatch_depth_ == 0) destroy_released();
  return ok;
}

void TApplication::ShowException(const std::exception& error) {
  if (dynamic_cast<const EAbort*>(&error) != nullptr) return;
  front_end_->show_message(error.what(), MessageKind::Error);
}

void TApplication::Release(TForm& form) {
  if (dispatch_depth_ > 0) {
    // Queued once however often it is released.
    if (std::find(released_.begin(), released_.end(), &form) == released_.end()) released_.push_back(&form);
    return;
  }
  // Outside any Dispatch the form is destroyed at once; a form without an owner is left alone.
  if (TComponent* owner = form.Owner()) owner->DestroyComponent(form);
}

void TApplication::destroy_released() {
  // A form's destructor takes it out of the list (forget_form).
  while (!released_.empty()) {
    // The front is read anew each round, since destroying one form can take others out of the list
    // or add more.
    TForm* form = released_.front();
    if (TComponent* owner = form->Owner()) {
      owner->DestroyComponent(*form);
    } else {
      // Without an owner nothing destroys the form, so it is only dropped from the list; left in
      // front, it would keep the loop from ending.
      released_.erase(released_.begin());
    }
  }
}

// Clears both places that may still point to a dying form. OnDeactivate is not raised for it.
void TApplication::forget_form(TForm& form) {
  released_.erase(std::remove(released_.begin(), released_.end(), &form), released_.end());
  if (active_form_ == &form) active_form_ = nullptr;
}

void TApplication::SetFrontEnd(FrontEnd* front_end) {
  front_end_ = front_end != nullptr ? front_end : default_front_end_.get();
}

void TApplication::AddObserver(ModelObserver* observer) {
  // Adding an observer twice has no effect, so each is told once per change.
  if (observer != nullptr && std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
    observers_.push_back(observer);
  }
}

void TApplication::RemoveObserver(ModelObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

// Observers may come and go while being told: each call works on a copy.
void TApplication::notify_control_changed(TControl& control) {
  // An observer removed during the round is still called in it, so it must stay alive until the
  // round ends; one added during it is first told at the next change.
  for (ModelObserver* observer : std::vector(observers_)) observer->control_changed(control);
}
void TApplication::notify_focus_changed(TForm& form, TWinControl* control) {
  for (ModelObserver* observer : std::vector(observers_)) observer->focus_changed(form, control);
}
void TApplication::notify_form_shown(TForm& form) {
  for (ModelObserver* observer : std::vector(observers_)) observer->form_shown(form);
}
void TApplication::notify_form_state_changed(TForm& form) {
  for (ModelObserver* observer : std::vector(observers_)) observer->form_state_changed(form);
}
void TApplication::notify_form_destroying(TForm& form) {
  for (ModelObserver* observer : std::vector(observers_)) observer->form_destroying(form);
}

TApplication& Application() {
  static TApplication application;
  return application;
}

}  // namespace vcl
