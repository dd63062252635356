/*
 * Shows the model's forms as windows and keeps the two in step. As an observer of the vcl
 * application it hears of forms shown, changed or destroyed, finds or creates their FormWindow in
 * windows_ and passes the event on. What the user does goes the other way, through
 * run_user_action, and once an action has ended after_action brings menu, status line, remembered
 * report and focus up to date. Handlers that could echo a change back into the model, or follow it
 * too early, do nothing while an action runs. An entry of windows_ has to go before its form does.
 */
#include "apps/desktop/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QShortcut>
#include <QStatusBar>
#include <QStringList>

#include "apps/desktop/form_view.h"
#include "apps/desktop/form_window.h"
#include "apps/desktop/help_menu.h"
#include "apps/desktop/icons.h"
#include "apps/desktop/line_edit_accessible.h"
#include "apps/desktop/menu_bar_focus.h"
#include "apps/desktop/qt_text.h"
#include "apps/desktop/report_actions.h"
#include "apps/desktop/status_line.h"
#include "apps/desktop/user_actions.h"
#include "apps/desktop/user_settings.h"
#include "apps/desktop/window_placement.h"
#include "host/report/frm_dados_ger_rel.h"

namespace desktop {

namespace {

const QString kPlacement = QStringLiteral("principal");

// The report code is part of the key, so screens with different codes each remember their own last
// report.
QString last_report_key(const host::report::TfrmDadosGerRel& screen) {
  return QStringLiteral("ultimo_relatorio/") + qt_text(screen.ReportCode());
}

}  // namespace

MainWindow::MainWindow(std::function<void()> open_screen, QWidget* parent)
    : QMainWindow(parent), open_screen_(std::move(open_screen)), mdi_(new QMdiArea(this)) {
  // Qt keeps an accessible interface once it has made one for a widget, so the factory is
  // installed before any form's line edits exist.
  install_line_edit_accessible();
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(QStringLiteral("VMQ35000 — Mapa de Enteral/Parenteral"));
  setWindowIcon(application_icon());
  mdi_->setObjectName(QStringLiteral("mdiArea"));
  setCentralWidget(mdi_);
  // Replacing the menu bar discards the old one with its menus, so this has to come before the
  // first addMenu.
  setMenuBar(new KeyboardMenuBar(this));

  QMenu* screens = menuBar()->addMenu(QStringLiteral("&Telas"));
  open_screen_action_ = screens->addAction(QStringLiteral("Mapa de Enteral/Parenteral"));
  open_screen_action_->setObjectName(QStringLiteral("actionMapaEnteParen"));
  open_screen_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
  connect(open_screen_action_, &QAction::triggered, this, [this] {
    // Calling an empty std::function would throw, hence the test.
    if (open_screen_) run_user_action(open_screen_);
  });
  screens->addSeparator();
  QAction* quit = screens->addAction(QStringLiteral("Sai&r"));
  quit->setShortcut(QKeySequence::Quit);
  connect(quit, &QAction::triggered, this, &QMainWindow::close);

  QMenu* report = menuBar()->addMenu(QStringLiteral("&Relatório"));
  report->setObjectName(QStringLiteral("menuRelatorio"));
  for (const ReportAction& entry : report_actions()) {
    QAction* action = report->addAction(entry.text);
    action->setObjectName(QStringLiteral("action_") + qt_text(entry.control));
    action->setShortcut(entry.shortcut);
    // Starts disabled; update_report_actions enables it once the current form has the matching
    // control.
    action->setEnabled(false);
    // The control's name is copied into the lambda, which outlives the loop. The target form is
    // looked up when the action is triggered, so one menu serves whichever screen is current.
    connect(action, &QAction::triggered, this, [this, control = entry.control] {
      auto* current = dynamic_cast<FormWindow*>(mdi_->currentSubWindow());
      if (current != nullptr && current->form() != nullptr) current->view().click_control(control);
    });
    report_actions_.emplace_back(entry.control, action);
  }

  windows_menu_ = menuBar()->addMenu(QStringLiteral("&Janela"));
  windows_menu_->setObjectName(QStringLiteral("menuJanela"));
  connect(windows_menu_, &QMenu::aboutToShow, this, &MainWindow::fill_windows_menu);
  // Filled once now as well, so that the menu has its entries before it is first opened.
  fill_windows_menu();

  add_help_menu(*this);

  connect(mdi_, &QMdiArea::subWindowActivated, this, &MainWindow::subwindow_activated);
  // Ctrl+F4 closes the screen, as Ctrl+W does (the platform's Close).
  auto* close_screen = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4), this);
  close_screen->setObjectName(QStringLiteral("closeScreen"));
  // Where the platform's Close holds Ctrl+F4 too, both answer the key:
  // either way the screen closes.
  const auto close_current = [this] {
    if (QMdiSubWindow* current = mdi_->activeSubWindow()) current->close();
  };
  connect(close_screen, &QShortcut::activated, this, close_current);
  connect(close_screen, &QShortcut::activatedAmbiguously, this, close_current);
  statusBar()->showMessage(QStringLiteral("Pronto"));

  // Registered last, when the menus, actions and MDI area that the callbacks use all exist.
  vcl::Application().AddObserver(this);
  after_action_ticket_ = add_after_action([this] { after_action(); });
}

MainWindow::~MainWindow() {
  // The MDI area still reports activations while QMainWindow's destructor
  // takes it down, when this part of the object is gone.
  disconnect(mdi_, &QMdiArea::subWindowActivated, this, nullptr);
  // Both registrations are undone before the windows are taken down, so no callback reaches
  // windows_ while it is being emptied.
  remove_after_action(after_action_ticket_);
  vcl::Application().RemoveObserver(this);
  // Detaching makes each window forget its form, so events that still arrive while Qt deletes the
  // windows no longer reach the model.
  for (auto& [form, window] : windows_) window->detach();
  windows_.clear();
}

QAction* MainWindow::report_action(const std::string& control) const {
  for (const auto& [name, action] : report_actions_)
    if (name == control) return action;
  return nullptr;
}

void MainWindow::update_report_actions() {
  // currentSubWindow, unlike activeSubWindow, still names the screen when the main window itself
  // is not the active one.
  auto* current = dynamic_cast<FormWindow*>(mdi_->currentSubWindow());
  // With no current form the view is null, and the loop below disables every report action.
  const FormView* view = current != nullptr && current->form() != nullptr ? &current->view() : nullptr;
  for (const auto& [control, action] : report_actions_) {
    const QWidget* button = view != nullptr ? view->peer(control) : nullptr;
    action->setEnabled(button != nullptr);
  }
}

void MainWindow::report_outputs(const vcl::TForm& form) {
  const auto* screen = dynamic_cast<const host::report::TfrmDadosGerRel*>(&form);
  const host::report::ReportRunRecord* run = screen != nullptr ? screen->LastRun() : nullptr;
  // This runs after every action; the same record as last time means its outputs were already
  // dealt with, and the status line is left alone.
  if (run == nullptr || run == reported_run_) return;
  // Every run seen is remembered, told or not: a later run's record may
  // take the address of one that came before the last.
  reported_run_ = run;
  const bool saved = run->routine == "sbtSalvarComoClick";
  // The preview's own outputs were told as they were written.
  if (run->outputs.empty() || (!saved && run->routine != "sbtPrintClick")) return;
  show_status(this, output_status(saved, run->outputs));
}

void MainWindow::remember_report(const vcl::TForm& form) {
  const auto* screen = dynamic_cast<const host::report::TfrmDadosGerRel*>(&form);
  // A form without a window here is not remembered. So a screen's initial title cannot overwrite
  // the stored one before window_for has called restore_report.
  if (screen == nullptr || window_of(form) == nullptr) return;
  const QString title = qt_text(screen->cbbReportNames.Text());
  // Called after every action, so the settings are written only when the title has really changed.
  if (title.isEmpty() || title == remembered_report_) return;
  remembered_report_ = title;
  user_settings().setValue(last_report_key(*screen), title);
}

// The report the user chose last time, when the list still has it.
void MainWindow::restore_report(vcl::TForm& form) {
  auto* screen = dynamic_cast<host::report::TfrmDadosGerRel*>(&form);
  if (screen == nullptr) return;
  const QString title = user_settings().value(last_report_key(*screen)).toString();
  // Noted before the list is searched, so that the next after_action does not write the same title
  // back.
  remembered_report_ = title;
  if (title.isEmpty()) return;
  const auto& items = screen->cbbReportNames.Items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (qt_text(items[i]) != title) continue;
    // The index is set only if it differs, so an entry already selected is not selected again.
    // With equal titles the first one wins.
    if (screen->cbbReportNames.ItemIndex() != static_cast<int>(i))
      screen->cbbReportNames.ItemIndex(static_cast<int>(i));
    return;
  }
}

void MainWindow::fill_windows_menu() {
  windows_menu_->clear();
  connect(windows_menu_->addAction(QStringLiteral("&Cascata")), &QAction::triggered, mdi_,
          &QMdiArea::cascadeSubWindows);
  connect(windows_menu_->addAction(QStringLiteral("&Lado a lado")), &QAction::triggered, mdi_,
          &QMdiArea::tileSubWindows);
  const auto open = mdi_->subWindowList();
  if (open.isEmpty()) return;
  windows_menu_->addSeparator();
  auto* group = new QActionGroup(windows_menu_);
  int number = 0;
  for (QMdiSubWindow* window : open) {
    ++number;
    // Only the first nine windows get a number as access key: the third reads "&3" and its title,
    // the tenth just its title.
    const QString text =
        number < 10 ? QStringLiteral("&%1 %2").arg(number).arg(window->windowTitle()) : window->windowTitle();
    QAction* entry = windows_menu_->addAction(text);
    entry->setObjectName(QStringLiteral("actionJanela%1").arg(number));
    entry->setCheckable(true);
    entry->setChecked(window == mdi_->activeSubWindow());
    group->addAction(entry);
    // The window may be deleted between filling the menu and choosing the entry; the guarded
    // pointer then turns null and the entry does nothing.
    QPointer<QMdiSubWindow> target(window);
    connect(entry, &QAction::triggered, this, [this, target] {
      if (target == nullptr) return;
      // Restored first, since activating a minimised window would leave it minimised.
      if (target->isMinimized()) target->showNormal();
      mdi_->setActiveSubWindow(target);
    });
  }
}

void MainWindow::show_fitted() {
  // Placed before it is shown, so that it does not appear elsewhere first and then jump.
  place_window(*this, kPlacement, QSize(1024, 720));
  show();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Taken before the base class handles the close, while the window is still on screen.
  keep_placement(*this, kPlacement);
  QMainWindow::closeEvent(event);
}

FormWindow* MainWindow::window_of(const vcl::TForm& form) const {
  const auto found = windows_.find(&form);
  return found == windows_.end() ? nullptr : found->second;
}

FormView* MainWindow::view_of(const vcl::TForm& form) const {
  FormWindow* window = window_of(form);
  return window == nullptr ? nullptr : &window->view();
}

// Creates the window at the first request and returns the same one afterwards, so each form has at
// most one entry in windows_. A new window is still hidden; form_shown makes it visible.
FormWindow& MainWindow::window_for(vcl::TForm& form) {
  if (FormWindow* existing = window_of(form)) return *existing;
  auto* window = new FormWindow(form, nullptr);
  if (form.FormStyle() == vcl::TFormStyle::fsMDIChild) {
    mdi_->addSubWindow(window);
    // addSubWindow resizes to the widget's hint; the form description wins.
    window->resize(window->design_size());
  } else {
    // Qt::Window keeps it a separate top-level window although it gets a parent, which then owns
    // it.
    window->setParent(this, Qt::Window);
  }
  // Entered before the report is restored, so that a control_changed set off by the new selection
  // can already find the view.
  windows_[&form] = window;
  restore_report(form);
  return *window;
}

void MainWindow::form_shown(vcl::TForm& form) {
  FormWindow& window = window_for(form);
  window.apply_caption();
  if (window.isHidden()) {
    window.show();
    // fit_to_form compares the form with the scroll area's actual size, which is settled only once
    // the window is shown. It runs before apply_state, which may maximise or minimise the window.
    window.fit_to_form();
  }
  window.apply_state();
  if (form.FormStyle() == vcl::TFormStyle::fsMDIChild) {
    mdi_->setActiveSubWindow(&window);
  } else {
    window.raise();
    window.activateWindow();
  }
}

void MainWindow::form_state_changed(vcl::TForm& form) {
  if (FormWindow* window = window_of(form)) window->apply_state();
}

void MainWindow::form_destroying(vcl::TForm& form) {
  const auto found = windows_.find(&form);
  if (found == windows_.end()) return;
  FormWindow* window = found->second;
  // Erased before detaching: hiding the window can activate another one, and whatever that sets
  // off must no longer find the dying form.
  windows_.erase(found);
  window->detach();
  update_report_actions();
  // What the screen's last output said goes with it.
  if (windows_.empty()) statusBar()->showMessage(QStringLiteral("Pronto"));
}

void MainWindow::control_changed(vcl::TControl& control) {
  if (auto* form = dynamic_cast<vcl::TForm*>(&control)) {
    if (FormWindow* window = window_of(*form)) {
      window->apply_caption();
      // Only hiding is done here; a form that becomes visible is handled by form_shown, which also
      // sizes and activates its window.
      if (!form->Visible() && !window->isHidden()) window->hide();
    }
    return;
  }
  // A control that is not on a form has no view to update.
  vcl::TForm* form = control.ParentForm();
  if (form == nullptr) return;
  if (FormView* view = view_of(*form)) view->control_changed(control);
}

void MainWindow::focus_changed(vcl::TForm& form, vcl::TWinControl* /*control*/) {
  // During an action the focus may move several times; Qt follows once the
  // action has ended (after_action).
  if (in_user_action()) return;
  if (FormView* view = view_of(form)) view->focus_from_model();
}

void MainWindow::subwindow_activated(QMdiSubWindow* window) {
  // Leaving the MDI area for another application is no activation of
  // another form: nullptr is ignored.
  update_report_actions();
  auto* form_window = dynamic_cast<FormWindow*>(window);
  if (form_window == nullptr || form_window->form() == nullptr || in_user_action()) return;
  vcl::TForm* form = form_window->form();
  // form_shown activates windows itself, so this signal also comes for a form the model already
  // holds as active; stopping here avoids a needless action.
  if (vcl::Application().ActiveForm() == form) return;
  run_user_action([form] { vcl::Application().Activate(form); });
}

// Runs when a user action has ended. The menu is updated even without an active form; the rest
// needs one. The focus comes last, so Qt takes over only where the model's focus finally rests,
// after all the moves that focus_changed skipped during the action.
void MainWindow::after_action() {
  update_report_actions();
  vcl::TForm* active = vcl::Application().ActiveForm();
  if (active == nullptr) return;
  report_outputs(*active);
  remember_report(*active);
  if (FormView* view = view_of(*active)) view->focus_from_model();
}

}  // namespace desktop
