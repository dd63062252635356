#include "apps/desktop/user_actions.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "host/vcl/forms.h"

namespace desktop {

namespace {

struct Listener {
  int ticket;
  std::function<void()> call;
};

struct State {
  int depth{0};
  int next_ticket{1};
  std::vector<Listener> listeners;
};

State& state() {
  static State instance;
  return instance;
}

}  // namespace

bool run_user_action(const std::function<void()>& action) {
  State& s = state();
  ++s.depth;
  bool ok = false;
  try {
    ok = vcl::Application().Dispatch(action);
  } catch (...) {
    // Dispatch swallows everything the action throws; this only guards
    // against a front-end failing while it shows the message.
  }
  --s.depth;
  if (s.depth == 0) {
    for (const Listener& listener : std::vector(s.listeners)) {
      try {
        listener.call();
      } catch (...) {
        // A listener only brings widgets in line; a failure there must not
        // escape into Qt.
      }
    }
  }
  return ok;
}

bool in_user_action() { return state().depth > 0; }

int add_after_action(std::function<void()> listener) {
  State& s = state();
  const int ticket = s.next_ticket++;
  s.listeners.push_back({ticket, std::move(listener)});
  return ticket;
}

void remove_after_action(int ticket) {
  auto& listeners = state().listeners;
  listeners.erase(
      std::remove_if(listeners.begin(), listeners.end(), [ticket](const Listener& l) { return l.ticket == ticket; }),
      listeners.end());
}

}  // namespace desktop
