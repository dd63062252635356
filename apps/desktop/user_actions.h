#pragma once
// Every user action of the desktop enters the model here, so no exception
// crosses a Qt event handler and what must follow an action (the real focus
// brought back in line with the model, a progress window closed) happens
// once, when the outermost action ends.
#include <functional>

namespace desktop {

// Runs `action` inside the application's dispatch boundary; false when it
// ended with an error (already shown to the user).
bool run_user_action(const std::function<void()>& action);
// True while an action runs: the widgets then follow the model and must
// not report what the model itself caused.
bool in_user_action();
// Called after each outermost action, in the order added; returns a ticket
// for remove_after_action.
int add_after_action(std::function<void()> listener);
void remove_after_action(int ticket);

}  // namespace desktop
