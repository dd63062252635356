#pragma once
// The host application's main window: an MDI area where the model's forms
// appear, and the menu that opens the screen. It watches the model and
// keeps the windows and widgets in line with it.
#include <QMainWindow>
#include <QString>

#include <functional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/vcl/forms.h"

class QAction;
class QCloseEvent;
class QMdiArea;
class QMenu;
class QMdiSubWindow;

namespace desktop {

class FormWindow;
class FormView;

class MainWindow : public QMainWindow, public vcl::ModelObserver {
 public:
  // `open_screen` runs inside the dispatch boundary when the user asks for
  // the screen "Mapa de Enteral/Parenteral" (the module's IniProc).
  explicit MainWindow(std::function<void()> open_screen, QWidget* parent = nullptr);
  ~MainWindow() override;
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Shows the window where the user left it, within the screen.
  void show_fitted();

  QMdiArea& mdi_area() const { return *mdi_; }
  QMenu& windows_menu() const { return *windows_menu_; }
  QAction& open_screen_action() const { return *open_screen_action_; }
  // The "Relatório" entry of a tool button ("sbtPrint", ...).
  QAction* report_action(const std::string& control) const;
  FormWindow* window_of(const vcl::TForm& form) const;
  FormView* view_of(const vcl::TForm& form) const;

  void control_changed(vcl::TControl& control) override;
  void focus_changed(vcl::TForm& form, vcl::TWinControl* control) override;
  void form_shown(vcl::TForm& form) override;
  void form_state_changed(vcl::TForm& form) override;
  void form_destroying(vcl::TForm& form) override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  FormWindow& window_for(vcl::TForm& form);
  void subwindow_activated(QMdiSubWindow* window);
  void after_action();
  // The report entries serve the active screen only.
  void update_report_actions();
  // Tells in the status bar where the last output of `form` went, once.
  void report_outputs(const vcl::TForm& form);
  // The report chosen in a report screen's list, kept for the next start.
  void remember_report(const vcl::TForm& form);
  void restore_report(vcl::TForm& form);
  // "Janela": the arrangements, then every open window, the active checked.
  void fill_windows_menu();

  std::function<void()> open_screen_;
  QMdiArea* mdi_;
  QAction* open_screen_action_;
  QMenu* windows_menu_;
  QString remembered_report_;
  std::unordered_map<const vcl::TForm*, FormWindow*> windows_;
  std::vector<std::pair<std::string, QAction*>> report_actions_;
  const void* reported_run_{nullptr};
  int after_action_ticket_{0};
};

}  // namespace desktop
