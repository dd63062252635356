#pragma once
// The scripted driver: one command a line, each carried out as a user or
// the window system would, through the application's dispatch boundary.
//
//   open | deactivate | minimize | maximize | close
//   type NAME TEXT | focus NAME | click NAME
//   select NAME ITEM            choose an item of a combo box by its text
//   pick N | pick none          answer of the next single-pick search
//   choose CODE,CODE... | choose CODE CODE... | choose none | choose cancel
//   file PATH | file none       answer of the next save-file dialog
//   input TEXT | input none     answer of the next text prompt
//   state                       one line of JSON (see state_json.h)
//
// Blank lines and lines starting with '#' are skipped.
#include <istream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "apps/command_options.h"
#include "apps/headless/headless_front_end.h"
#include "apps/headless/headless_report_front_end.h"
#include "apps/module_loader.h"
#include "host/report/frm_dados_ger_rel.h"

namespace app {

// An answer queued for a dialog did not fit it (apps/headless/headless_front_end.h).
struct AnswerError : UsageError {
  using UsageError::UsageError;
};

class Driver {
 public:
  Driver(const ModuleLoader& module, HeadlessFrontEnd& front, HeadlessReportFrontEnd& report_front, std::ostream& out,
         std::ostream& notes);

  // Runs the script to its end. An unknown command, a wrong argument or an
  // unknown control stops it with a message on `notes` and status 2.
  int run(std::istream& script);
  // One command, split into words. Throws UsageError (AnswerError for an
  // answer that did not fit its dialog).
  void execute(const std::vector<std::string>& words);

  // The open screen, or nullptr.
  host::report::TfrmDadosGerRel* screen() const;
  HeadlessReportFrontEnd& report_front() const { return report_front_; }
  // Whether the named control of the open screen can take the focus now.
  bool can_focus(const std::string& name) const;
  // The outputs of the last report run (files written, printer used).
  const std::vector<std::string>& last_outputs() const { return last_outputs_; }
  std::string state_json();

 private:
  host::report::TfrmDadosGerRel& require_screen(const std::string& command) const;
  vcl::TControl& require_control(const host::report::TfrmDadosGerRel& form, const std::string& name) const;
  void activate_screen(host::report::TfrmDadosGerRel& form);
  void ensure_active(host::report::TfrmDadosGerRel& form);
  void type(const std::string& name, const std::string& text);
  void focus(const std::string& name);
  void click(const std::string& name);
  void select(const std::string& name, const std::string& item);
  void after_command();

  const ModuleLoader& module_;
  HeadlessFrontEnd& front_;
  HeadlessReportFrontEnd& report_front_;
  std::ostream& out_;
  std::ostream& notes_;
  std::set<const void*> known_forms_;
  int forms_created_{0};
  std::vector<std::string> base_calls_;
  std::string report_json_;  // empty before any run
  std::vector<std::string> last_outputs_;
};

}  // namespace app
