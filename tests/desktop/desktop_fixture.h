#pragma once
// The desktop host as the executable builds it, on the bundled sample
// database, with the screen's unit linked in (its IniProc is in-process),
// and a way to answer the real dialogs from inside their event loops.
#include <QFileDialog>
#include <QKeySequence>
#include <QWidget>

#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "apps/desktop/desktop_front_end.h"
#include "apps/desktop/desktop_report_front_end.h"
#include "apps/desktop/form_view.h"
#include "apps/desktop/form_window.h"
#include "apps/desktop/main_window.h"
#include "modal_answers.h"
#include "screen/frm_mapa_ente_paren.h"

namespace desktop_test {

class DesktopHost {
  // Connects the database and fills the session and report settings before
  // any window exists, as the executable's start does.
  struct ModelStart {
    ModelStart(const std::filesystem::path& reports_dir, const std::filesystem::path& database);
  } start_;

 public:
  // On the bundled sample unless another database is given (a bench's).
  explicit DesktopHost(const std::filesystem::path& reports_dir, const std::filesystem::path& database = VMQ_SAMPLE_DB);
  ~DesktopHost();
  DesktopHost(const DesktopHost&) = delete;
  DesktopHost& operator=(const DesktopHost&) = delete;

  // The menu entry, as the user chooses it.
  void open_screen();
  // Closes the screen through its window's close button path.
  void close_screen();
  bool screen_open() const;

  Cli_Vmq35000::TfrmMapaEnteParen& screen() const;
  desktop::FormWindow& screen_window() const;
  desktop::FormView& view() const;
  QWidget& peer(const std::string& control_name) const;
  template <class W>
  W& peer_as(const std::string& control_name) const {
    auto* widget = dynamic_cast<W*>(&peer(control_name));
    if (widget == nullptr) throw std::logic_error("peer of " + control_name + " has another type");
    return *widget;
  }

  desktop::MainWindow window;
  desktop::DesktopFrontEnd dialogs;
  desktop::DesktopReportFrontEnd reports;
};

// The user's moves on the screen's real widgets: a click at a field's left
// edge (the model's focus follows, QTRY-checked); that click, Ctrl+A and
// the keys.
void focus_peer(DesktopHost& host, const std::string& name);
void type_into(DesktopHost& host, const std::string& name, const QString& keys);
// Keys as the user presses them in the main window, once it is active
// again (a closed dialog gives the activation back a moment later).
void press_keys(DesktopHost& host, const QKeySequence& keys);
// Answers the next message box: records its text and presses OK.
std::shared_ptr<QString> answer_message();
// The desktop forgets the report the user chose last.
void forget_report_choice();
// The name of the model's active control ("" for none).
std::string active_control(const DesktopHost& host);

// A fresh copy of the bundled report definitions, removed with the object.
class ReportsCopy {
 public:
  ReportsCopy();
  ~ReportsCopy();
  ReportsCopy(const ReportsCopy&) = delete;
  ReportsCopy& operator=(const ReportsCopy&) = delete;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

}  // namespace desktop_test
