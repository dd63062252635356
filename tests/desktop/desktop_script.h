#pragma once
// A driver script carried out on the desktop host by the user's own means:
// mouse clicks and keys on the real peers, the menu entry, the window's
// close button, the real dialogs answered by DialogAnswers. `state` writes
// the headless driver's state line from the desktop's model with the same
// serialisation code, so the two hosts can be compared line by line.
//
// How each command is carried out:
//   open              the menu entry "Mapa de Enteral/Parenteral"
//   close             the screen window's close button path
//   minimize, maximize   the window's title-bar buttons
//   focus NAME        Tab when NAME is next in the tab chain of the focused
//                     widget; otherwise a mouse click on a line edit, or the
//                     focus given directly to any other control (a click on a
//                     radio button would also check it)
//   type NAME TEXT    focus NAME as above, Ctrl+A, Delete, then TEXT's keys
//   click NAME        a mouse click on the peer
//   pick/choose/file/input   queued for the next dialog of that kind
#include <QJsonObject>

#include <set>
#include <string>
#include <vector>

#include "desktop_fixture.h"
#include "dialog_answers.h"

namespace desktop_test {

class DesktopScript {
 public:
  DesktopScript(DesktopHost& host, DialogAnswers& answers);

  // Runs one line; a `state` line adds to states(). Throws
  // std::runtime_error for a command this host does not carry out.
  void run(const std::string& line);
  const std::vector<QJsonObject>& states() const { return states_; }

 private:
  void open();
  void close();
  void focus(const std::string& name);
  void type(const std::string& name, const std::string& text);
  void click(const std::string& name);
  void settle();
  void after_command();
  QJsonObject state();
  QWidget* next_in_tab_chain(QWidget& from) const;

  DesktopHost& host_;
  DialogAnswers& answers_;
  std::set<const void*> known_forms_;
  int forms_created_{0};
  std::vector<std::string> base_calls_;
  std::string report_json_;
  std::vector<QJsonObject> states_;
};

}  // namespace desktop_test
