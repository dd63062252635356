/*
 * Plays script lines on the real windows of a desktop host, with key and mouse events where a user
 * would use them. run() takes one line: it moves the widgets, or queues an answer for a dialog
 * that a later line will open, so answers have to come before the command that needs them.
 * Commands that touch the windows end in settle(), which waits until dialogs and deferred focus
 * moves are over. After each command after_command() gathers what the model did, and the state
 * command turns this into JSON through the headless host's own writer.
 */
#include "desktop_script.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLineEdit>
#include <QtTest>

#include <algorithm>
#include <charconv>
#include <stdexcept>
#include <utility>

#include "apps/headless/json_writer.h"
#include "apps/headless/script_line.h"
#include "apps/headless/state_json.h"
#include "host/vcl/forms.h"
#include "module/cli_vmq35000.h"
#include "screen/frm_mapa_ente_paren.h"

namespace desktop_test {

namespace {

// Accepts the codes as separate words or as one comma-separated word: "choose A B" and "choose
// A,B" both give A and B. Commas are split only in the second form, and an empty part is kept:
// "1,,2" gives three codes. The caller makes sure there is at least one word after the command.
std::vector<std::string> split_codes(const std::vector<std::string>& words) {
  if (words.size() > 2) return {words.begin() + 1, words.end()};
  std::vector<std::string> codes;
  std::string_view list = words[1];
  while (true) {
    const auto comma = list.find(',');
    codes.emplace_back(list.substr(0, comma));
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
  return codes;
}

// Rows count from 1 in the script, and the caller subtracts 1: "pick 3" queues index 2. The whole
// word has to be a number, so "3x", "0", "-1" and a value too large for int are errors.
int row_number(const std::string& word) {
  int row = 0;
  const auto result = std::from_chars(word.data(), word.data() + word.size(), row);
  if (result.ec != std::errc{} || result.ptr != word.data() + word.size() || row < 1)
    throw std::runtime_error("pick: not a row number: " + word);
  return row;
}

// The count leaves out the command itself.
void expect_words(const std::vector<std::string>& words, std::size_t count) {
  if (words.size() != count + 1) throw std::runtime_error("wrong number of arguments for " + words.front());
}

}  // namespace

// Both are kept by reference and have to outlive the script.
DesktopScript::DesktopScript(DesktopHost& host, DialogAnswers& answers) : host_(host), answers_(answers) {}

void DesktopScript::run(const std::string& line) {
  const auto first = line.find_first_not_of(" \t");
  if (first == std::string::npos || line[first] == '#') return;
  const std::vector<std::string> words = app::split_script_line(line);
  const std::string& command = words.front();
  if (command == "open") {
    expect_words(words, 0);
    open();
  } else if (command == "close") {
    expect_words(words, 0);
    close();
  } else if (command == "minimize" || command == "maximize") {
    expect_words(words, 0);
    // The window's own title-bar buttons.
    if (command == "minimize")
      host_.screen_window().showMinimized();
    else
      host_.screen_window().showMaximized();
    settle();
  } else if (command == "focus") {
    expect_words(words, 1);
    focus(words[1]);
  } else if (command == "type") {
    expect_words(words, 2);
    type(words[1], words[2]);
  } else if (command == "click") {
    expect_words(words, 1);
    click(words[1]);
  } else if (command == "pick") {
    expect_words(words, 1);
    answers_.queue_pick(words[1] == "none" ? std::nullopt : std::optional<int>(row_number(words[1]) - 1));
  } else if (command == "choose") {
    if (words.size() < 2) throw std::runtime_error("choose needs an answer");
    // "cancel" dismisses the dialog, while "none" accepts it with an empty choice. For pick, file
    // and input, "none" stands for no answer.
    if (words.size() == 2 && words[1] == "cancel")
      answers_.queue_choice(std::nullopt);
    else if (words.size() == 2 && words[1] == "none")
      answers_.queue_choice(std::vector<std::string>{});
    else
      answers_.queue_choice(split_codes(words));
  } else if (command == "file") {
    expect_words(words, 1);
    answers_.queue_file_name(words[1] == "none" ? std::nullopt : std::optional<std::string>(words[1]));
  } else if (command == "input") {
    expect_words(words, 1);
    answers_.queue_text(words[1] == "none" ? std::nullopt : std::optional<std::string>(words[1]));
  } else if (command == "state") {
    expect_words(words, 0);
    states_.push_back(state());
  } else {
    throw std::runtime_error("the desktop script does not carry out '" + command + "'");
  }
  // Runs after the state command as well, so a state holds what was gathered up to the command
  // before it.
  after_command();
  // Trouble met while answering dialogs is kept until here and reported with the script line that
  // caused it.
  if (const QStringList problems = answers_.take_problems(); !problems.isEmpty())
    throw std::runtime_error(line + ": " + problems.join(QStringLiteral("; ")).toStdString());
}

void DesktopScript::open() {
  host_.window.activateWindow();
  if (!QTest::qWaitForWindowActive(&host_.window)) throw std::runtime_error("the main window is not active");
  host_.open_screen();
  settle();
  // The screen may not have opened at all, which is no error here; its window is waited for only
  // if it exists.
  if (host_.screen_open() && !QTest::qWaitForWindowExposed(&host_.screen_window()))
    throw std::runtime_error("the screen's window is not shown");
  settle();
}

void DesktopScript::close() {
  host_.close_screen();
  settle();
}

// What Tab from `from` reaches, as Qt chooses it.
QWidget* DesktopScript::next_in_tab_chain(QWidget& from) const {
  QWidget* top = from.window();
  // The focus chain is a ring, so the walk ends when it is back at the start; null then means that
  // Tab has nowhere else to go.
  for (QWidget* w = from.nextInFocusChain(); w != nullptr && w != &from; w = w->nextInFocusChain()) {
    // TabFocus is one bit of several policies, such as StrongFocus, hence the comparison under the
    // mask.
    if ((w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() && w->isVisibleTo(top) &&
        w->window() == top && w->focusProxy() == nullptr)
      return w;
  }
  return nullptr;
}

// Takes the way a user would: Tab if the target is the next stop, otherwise a click for a line
// edit. Other widgets get the focus directly, because a click would also press a button.
void DesktopScript::focus(const std::string& name) {
  QWidget& target = host_.peer(name);
  QWidget* focused = QApplication::focusWidget();
  if (focused != nullptr && focused != &target && next_in_tab_chain(*focused) == &target) {
    QTest::keyClick(focused, Qt::Key_Tab);
  } else if (qobject_cast<QLineEdit*>(&target) != nullptr) {
    QTest::mouseClick(&target, Qt::LeftButton, {}, QPoint(4, target.height() / 2));
  } else {
    target.setFocus(Qt::OtherFocusReason);
  }
  settle();
}

void DesktopScript::type(const std::string& name, const std::string& text) {
  focus(name);
  QWidget& peer = host_.peer(name);
  // Keys go to the field the user aimed at; when the model kept the focus
  // elsewhere the field drops them, as the headless host types nothing.
  QTest::keyClick(&peer, Qt::Key_A, Qt::ControlModifier);
  // Clears the old text separately, so that typing an empty text leaves the field empty.
  QTest::keyClick(&peer, Qt::Key_Delete);
  QTest::keyClicks(&peer, QString::fromStdString(text));
  settle();
}

void DesktopScript::click(const std::string& name) {
  QTest::mouseClick(&host_.peer(name), Qt::LeftButton);
  settle();
}

// Lets deferred focus moves and window activations run; the dialogs they
// open are answered meanwhile.
void DesktopScript::settle() {
  // Needs four waits in a row without a modal window, and a dialog starts the count again: quiet,
  // quiet, dialog, then four quiet ones make seven waits. It returns only when no dialog is left,
  // so each one has to be answered.
  for (int quiet = 0; quiet < 4;) {
    QTest::qWait(5);
    quiet = QApplication::activeModalWidget() == nullptr ? quiet + 1 : 0;
  }
}

// Counts the screens created by the addresses of those alive. Closed ones are removed first, so
// that a new form at a reused address counts again: open, close, open gives 2.
void DesktopScript::after_command() {
  const auto forms = vcl::Application().Forms();
  for (auto it = known_forms_.begin(); it != known_forms_.end();) {
    // The cast to void gives the address of the complete object, the same through whichever base
    // it is seen. The stored addresses are only compared, never followed.
    const bool alive = std::any_of(forms.begin(), forms.end(),
                                   [&](vcl::TForm* form) { return dynamic_cast<const void*>(form) == *it; });
    it = alive ? std::next(it) : known_forms_.erase(it);
  }
  for (vcl::TForm* form : forms)
    if (form->ClassName() == "TfrmMapaEnteParen" && known_forms_.insert(dynamic_cast<const void*>(form)).second)
      ++forms_created_;

  // With the screen closed, the calls and the report gathered earlier are kept.
  if (!host_.screen_open()) return;
  auto& form = host_.screen();
  const auto& calls = form.BaseCalls();
  base_calls_.insert(base_calls_.end(), calls.begin(), calls.end());
  // Cleared after copying, or the next command would add the same calls again.
  form.ClearBaseCalls();
  if (const auto* run = form.LastRun()) report_json_ = app::report_json(*run, form);
}

// Messages, base calls and searches are handed over and start empty for the next state; the count
// of forms and the last report carry on. Parsing the text that the writer produced keeps the
// result identical to a headless state line.
QJsonObject DesktopScript::state() {
  const app::StateLine line{.boStCriado = Cli_Vmq35000::boStCriado,
                            .boPrimVez = Cli_Vmq35000::boPrimVez,
                            .forms_created = forms_created_,
                            .screen = host_.screen_open() ? &host_.screen() : nullptr,
                            .messages = answers_.take_messages(),
                            .base_calls = std::exchange(base_calls_, {}),
                            .searches = answers_.take_searches(),
                            .report_json = report_json_};
  const std::string text = app::state_line(line);
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
  if (error.error != QJsonParseError::NoError) throw std::runtime_error("the state line does not parse");
  return document.object();
}

}  // namespace desktop_test
