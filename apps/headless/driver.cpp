/*
 * Runs script commands against the module's screen in place of a user. run reads a script line by
 * line and hands the words to execute, which other code may also call directly; execute checks the
 * arguments, finds the control by name and acts on it inside Application().Dispatch. Commands that
 * answer dialogs only queue the answer, so they have to come before the command that opens the
 * dialog. After each completed command after_command collects what the screen did, and state_json
 * reports it.
 */
#include "apps/headless/driver.h"

#include "apps/interrupt.h"

#include <strings.h>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include "apps/headless/json_writer.h"
#include "apps/headless/script_line.h"
#include "apps/headless/state_json.h"
#include "host/vcl/forms.h"

namespace app {

namespace {

// after_command compares this with each form's ClassName(), so forms of other classes are left out
// of forms_created_.
constexpr const char* kScreenClass = "TfrmMapaEnteParen";

// Searches depth first in creation order and returns the first match, or nullptr; the owner itself
// is not tested. Letter case is ignored, so "medfilial" finds medFilial.
vcl::TControl* find_control(const vcl::TComponent& owner, const std::string& name) {
  for (int i = 0; i < owner.ComponentCount(); ++i) {
    vcl::TComponent& component = owner.Components(i);
    if (auto* control = dynamic_cast<vcl::TControl*>(&component);
        control != nullptr && ::strcasecmp(control->Name().c_str(), name.c_str()) == 0)
      return control;
    if (auto* inner = find_control(component, name)) return inner;
  }
  return nullptr;
}

// `count` leaves out the command word: for `type NAME TEXT` it is 2 and three words are expected.
void expect_arguments(const std::vector<std::string>& words, std::size_t count, const char* usage) {
  if (words.size() != count + 1) throw UsageError(std::string("usage: ") + usage);
}

// Needs at least one word after the command, which execute has checked. A single word is cut at
// its commas, so "12,7" gives 12 and 7; with several words each one is a code as it stands, commas
// included.
std::vector<std::string> split_codes(const std::vector<std::string>& words) {
  std::vector<std::string> codes;
  if (words.size() > 2) {
    codes.assign(words.begin() + 1, words.end());
    return codes;
  }
  const std::string& list = words[1];
  std::size_t start = 0;
  while (true) {
    const auto comma = list.find(',', start);
    codes.push_back(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (codes.back().empty()) throw UsageError("choose: empty code in '" + list + "'");
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return codes;
}

int parse_row(const std::string& text) {
  int row = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), row);
  // The number must use up the whole text: "3x" stops early, a value too large for int sets ec,
  // and 0 is below the first row. All three are refused.
  if (result.ec != std::errc{} || result.ptr != text.data() + text.size() || row < 1)
    throw UsageError("pick: expected a row number from 1, or none; got '" + text + "'");
  return row;
}

}  // namespace

Driver::Driver(const ModuleLoader& module, HeadlessFrontEnd& front, HeadlessReportFrontEnd& report_front,
               std::ostream& out, std::ostream& notes)
    : module_(module), front_(front), report_front_(report_front), out_(out), notes_(notes) {}

// Stops at the first line that fails: 2 for a wrong command, 1 for any other error, 130 after
// Ctrl+C, and 0 at the end of the script. Blank and comment lines are counted too, so the number
// in a note is the line's number in the script.
int Driver::run(std::istream& script) {
  std::string line;
  int number = 0;
  while (std::getline(script, line)) {
    ++number;
    // The carriage return is among the blanks so that an empty line of a script with Windows line
    // ends is skipped as well.
    const auto first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') continue;
    try {
      const ReportInProgress cancellable;  // Ctrl+C now cancels a running report
      execute(split_script_line(line));
      // Asked after the command has returned, because a cancelled report may end without an
      // exception and the script would otherwise go on with the next line.
      if (interrupted()) {
        notes_ << "vmq35000: line " << number << ": interrupted\n";
        return 130;
      }
    } catch (const UsageError& error) {
      notes_ << "vmq35000: line " << number << ": " << error.what() << "\n";
      return 2;
    } catch (const std::exception& error) {
      // Errors of user actions end inside the dispatch boundary; what gets
      // here failed in the driver itself.
      notes_ << "vmq35000: line " << number << ": " << error.what() << "\n";
      return 1;
    }
  }
  return 0;
}

// The module gives its form only as an address. dynamic_cast to const void* yields the start of
// the whole object, which a TForm pointer need not hold, so that is what is compared. The address
// itself is never dereferenced; only a form found in the application's list is used.
host::report::TfrmDadosGerRel* Driver::screen() const {
  const ModuleState state = module_.state();
  if (!state.boStCriado || state.frmMapaEnteParen == nullptr) return nullptr;
  for (vcl::TForm* form : vcl::Application().Forms())
    if (dynamic_cast<const void*>(form) == state.frmMapaEnteParen)
      return dynamic_cast<host::report::TfrmDadosGerRel*>(form);
  return nullptr;
}

host::report::TfrmDadosGerRel& Driver::require_screen(const std::string& command) const {
  auto* form = screen();
  if (form == nullptr) throw UsageError(command + ": no screen is open");
  return *form;
}

vcl::TControl& Driver::require_control(const host::report::TfrmDadosGerRel& form, const std::string& name) const {
  vcl::TControl* control = find_control(form, name);
  if (control == nullptr) throw UsageError("unknown control '" + name + "'");
  return *control;
}

// A missing screen, an unknown name and a control that is not a TWinControl all end as a null
// pointer and answer false, where the commands would throw.
bool Driver::can_focus(const std::string& name) const {
  auto* form = screen();
  auto* control = form != nullptr ? dynamic_cast<vcl::TWinControl*>(find_control(*form, name)) : nullptr;
  return control != nullptr && control->CanFocus();
}

// Activation runs handlers of the form, so it goes through Dispatch, where errors of user actions
// end.
void Driver::activate_screen(host::report::TfrmDadosGerRel& form) {
  vcl::Application().Dispatch([&form] {
    if (vcl::Application().ActiveForm() != &form) vcl::Application().Activate(&form);
  });
}

// A click or key stroke on a window that is not active activates it
// first, as the window system does.
void Driver::ensure_active(host::report::TfrmDadosGerRel& form) {
  if (vcl::Application().ActiveForm() != &form) activate_screen(form);
}

void Driver::type(const std::string& name, const std::string& text) {
  auto& form = require_screen("type");
  auto* edit = dynamic_cast<vcl::TCustomEdit*>(&require_control(form, name));
  if (edit == nullptr) throw UsageError("type: '" + name + "' is not an edit");
  ensure_active(form);
  // Tested after the activation, whose handlers may have changed the field. A field that is closed
  // gives a note and no error, so the script goes on.
  if (!edit->CanFocus()) {
    notes_ << "vmq35000: " << name << " can not take the focus (disabled or hidden); nothing typed\n";
    return;
  }
  vcl::Application().Dispatch([&] {
    form.FocusControl(edit);
    // An exit handler that kept the focus elsewhere refused the move: the
    // keys then go nowhere.
    if (form.ActiveControl() != edit) return;
    edit->TypeText(text);
  });
}

void Driver::focus(const std::string& name) {
  auto& form = require_screen("focus");
  auto* control = dynamic_cast<vcl::TWinControl*>(&require_control(form, name));
  if (control == nullptr) throw UsageError("focus: '" + name + "' can not hold the focus");
  ensure_active(form);
  if (!control->CanFocus()) {
    notes_ << "vmq35000: " << name << " can not take the focus (disabled or hidden)\n";
    return;
  }
  vcl::Application().Dispatch([&] { form.FocusControl(control); });
}

void Driver::click(const std::string& name) {
  auto& form = require_screen("click");
  vcl::TControl& control = require_control(form, name);
  ensure_active(form);
  vcl::Application().Dispatch([&] {
    // A control that can not take the focus is clicked directly. Any other takes it first, so the
    // exit handler of the field being left runs, and when that handler keeps the focus the click
    // is dropped.
    if (auto* window = dynamic_cast<vcl::TWinControl*>(&control); window != nullptr && window->CanFocus()) {
      form.FocusControl(window);
      if (form.ActiveControl() != window) return;
    }
    control.Click();
  });
}

void Driver::select(const std::string& name, const std::string& item) {
  auto& form = require_screen("select");
  auto* combo = dynamic_cast<vcl::TComboBox*>(&require_control(form, name));
  if (combo == nullptr) throw UsageError("select: '" + name + "' is not a combo box");
  const auto& items = combo->Items();
  // The text has to match exactly, case included, unlike the control's name; of equal items the
  // first is chosen.
  const auto found = std::find(items.begin(), items.end(), item);
  if (found == items.end()) {
    std::string listed;
    for (const auto& text : items) listed += (listed.empty() ? "\"" : ", \"") + text + "\"";
    throw UsageError("select: " + name + " has no item \"" + item + "\" (items: " + listed + ")");
  }
  ensure_active(form);
  if (!combo->CanFocus()) {
    notes_ << "vmq35000: " << name << " can not take the focus (disabled or hidden); nothing selected\n";
    return;
  }
  // As a user does: the list takes the focus (exit handlers run), then the item.
  vcl::Application().Dispatch([&] {
    form.FocusControl(combo);
    if (form.ActiveControl() != combo) return;
    combo->ItemIndex(static_cast<int>(found - items.begin()));
  });
}

// Each command checks its word count before it acts. A UsageError leaves at once and skips
// after_command, so a refused command collects nothing.
void Driver::execute(const std::vector<std::string>& words) {
  if (words.empty()) return;
  const std::string& command = words.front();
  auto& application = vcl::Application();
  if (command == "open") {
    expect_arguments(words, 0, "open");
    application.Dispatch([this] { module_.IniProc(); });
    // The window system gives the shown window the activation.
    if (auto* form = screen(); form != nullptr && form->Visible()) ensure_active(*form);
  } else if (command == "deactivate") {
    expect_arguments(words, 0, "deactivate");
    application.Dispatch([&application] { application.Activate(nullptr); });
  } else if (command == "minimize" || command == "maximize") {
    expect_arguments(words, 0, command == "minimize" ? "minimize" : "maximize");
    auto& form = require_screen(command);
    const auto state = command == "minimize" ? vcl::TWindowState::wsMinimized : vcl::TWindowState::wsMaximized;
    application.Dispatch([&form, state] { form.WindowState(state); });
  } else if (command == "close") {
    expect_arguments(words, 0, "close");
    auto& form = require_screen(command);
    application.Dispatch([&form] { form.Close(); });
  } else if (command == "type") {
    expect_arguments(words, 2, "type NAME TEXT");
    type(words[1], words[2]);
  } else if (command == "focus") {
    expect_arguments(words, 1, "focus NAME");
    focus(words[1]);
  } else if (command == "click") {
    expect_arguments(words, 1, "click NAME");
    click(words[1]);
  } else if (command == "select") {
    expect_arguments(words, 2, "select NAME ITEM");
    select(words[1], words[2]);
  } else if (command == "pick") {
    // Scripts count rows from 1 and the queue from 0: `pick 3` queues 2. The nullopt of none or
    // cancel stands for no row at all.
    expect_arguments(words, 1, "pick N | pick none");
    if (words[1] == "none" || words[1] == "cancel")
      front_.queue_pick(std::nullopt);
    else
      front_.queue_pick(parse_row(words[1]) - 1);
  } else if (command == "choose") {
    // cancel and none differ: the first queues nullopt, a dialog given up, and the second an empty
    // list, a dialog accepted with nothing chosen. Both words are special only when they stand
    // alone.
    if (words.size() < 2) throw UsageError("usage: choose CODE,CODE... | choose none | choose cancel");
    if (words.size() == 2 && words[1] == "cancel")
      front_.queue_choice(std::nullopt);
    else if (words.size() == 2 && words[1] == "none")
      front_.queue_choice(std::vector<std::string>{});
    else
      front_.queue_choice(split_codes(words));
  } else if (command == "file") {
    expect_arguments(words, 1, "file PATH | file none");
    if (words[1] == "none" || words[1].empty())
      front_.queue_file_name(std::nullopt);
    else
      front_.queue_file_name(words[1]);
  } else if (command == "input") {
    // An empty text is queued as an answer here, whereas `file` takes an empty path for none.
    expect_arguments(words, 1, "input TEXT | input none");
    if (words[1] == "none")
      front_.queue_text(std::nullopt);
    else
      front_.queue_text(words[1]);
  } else if (command == "state") {
    expect_arguments(words, 0, "state");
    // Flushed at once, so that a program reading the states through a pipe is not left waiting for
    // a full buffer.
    out_ << state_json() << '\n' << std::flush;
  } else {
    throw UsageError("unknown command '" + command + "'");
  }
  after_command();
}

void Driver::after_command() {
  report_front_.finish_progress();
  auto& application = vcl::Application();
  const auto forms = application.Forms();

  // Forms that went away may hand their address to a later one.
  for (auto it = known_forms_.begin(); it != known_forms_.end();) {
    // The set holds bare addresses that are only compared, so an entry whose form is gone does no
    // harm before it is erased.
    const bool alive = std::any_of(forms.begin(), forms.end(),
                                   [&](vcl::TForm* form) { return dynamic_cast<const void*>(form) == *it; });
    it = alive ? std::next(it) : known_forms_.erase(it);
  }
  for (vcl::TForm* form : forms) {
    if (form->ClassName() != kScreenClass) continue;
    // insert tells whether the address was new, so a screen is counted once however many commands
    // it lives through.
    if (known_forms_.insert(dynamic_cast<const void*>(form)).second) ++forms_created_;
  }

  if (auto* form = screen()) {
    // The calls are moved over to the driver and cleared on the form, so the next command does not
    // collect them again. They pile up in base_calls_ until a state line takes them.
    const auto& calls = form->BaseCalls();
    base_calls_.insert(base_calls_.end(), calls.begin(), calls.end());
    form->ClearBaseCalls();
    // Both results are kept in the driver, so they can still be read after the screen has closed.
    if (const auto* run = form->LastRun()) {
      report_json_ = report_json(*run, *form);
      last_outputs_ = run->outputs;
    }
  }
  // Thrown last, when the records above are already up to date, so a caller that catches it still
  // finds the state of this command.
  if (auto error = front_.take_answer_error()) throw AnswerError(*error);
}

std::string Driver::state_json() {
  const ModuleState state = module_.state();
  // Messages, searches and base calls are taken, so a state line tells only those since they were
  // last taken; the form count and the last report stay and are repeated in later lines.
  StateLine line{.boStCriado = state.boStCriado,
                 .boPrimVez = state.boPrimVez,
                 .forms_created = forms_created_,
                 .screen = screen(),
                 .messages = front_.take_messages(),
                 .base_calls = std::exchange(base_calls_, {}),
                 .searches = front_.take_searches(),
                 .report_json = report_json_};
  return state_line(line);
}

}  // namespace app
