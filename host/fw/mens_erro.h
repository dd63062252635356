#pragma once
#include <string>

namespace host {

// Shows the text as an error and ends the current user action (throws the
// silent abort). With the flag false the text is shown and the call
// returns, for callers that go on after a warning.
void MensErro(const std::string& text, bool abort_action);
[[noreturn]] void MensErro(const std::string& text);

}  // namespace host
