#pragma once
// A form of the model as a window of the host: an MDI child for fsMDIChild
// forms. Its window state follows the model both ways, and closing it asks
// the model's form to close (the model decides whether it goes away).
#include <QMdiSubWindow>

class QScrollArea;

#include "host/vcl/forms.h"

namespace desktop {

class FormView;

class FormWindow : public QMdiSubWindow {
 public:
  FormWindow(vcl::TForm& form, QWidget* parent);
  ~FormWindow() override;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  vcl::TForm* form() const { return form_; }
  FormView& view() const { return *view_; }
  // The form scrolls inside the window when the window is smaller.
  QScrollArea& scroll_area() const { return *scroll_; }
  // The window's outer size: the form description's, scaled, or more where
  // the controls need it to show whole.
  QSize design_size() const;

  // Grows the shown window until the form fits in it without scrolling.
  void fit_to_form();
  void apply_state();    // the model's window state onto the window
  void apply_caption();  // caption and visibility
  // The model destroys the form: forget it and go away.
  void detach();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void state_changed_by_user(Qt::WindowStates old_state, Qt::WindowStates new_state);

  vcl::TForm* form_;
  QScrollArea* scroll_;
  FormView* view_;
  bool syncing_{false};
};

}  // namespace desktop
