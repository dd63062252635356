#pragma once
// A call into a client library that blocks without calling back (Qt SQL's
// exec() while a server sorts), made on a thread of its own so that the
// calling thread, which may be a window's, keeps running a busy handler and
// can ask the engine to stop.
#include <chrono>
#include <exception>
#include <functional>

namespace host::db {

struct BusyWaitCalls {
  std::function<void()> work;    // on the helper thread
  std::function<bool()> busy;    // on the calling thread, now and then; false stops the work
  std::function<void()> cancel;  // the engine's cancel call; must not block
  std::function<void()> cut;     // when the cancel got no answer; must not block
};

struct BusyWaitTimes {
  std::chrono::milliseconds every{50};
  std::chrono::milliseconds cut_after{1200};
};

struct BusyWaitOutcome {
  bool cancelled{false};          // busy returned false or threw
  std::exception_ptr busy_error;  // what busy threw
};

// Returns once `work` has ended, never before: whatever it touches is the
// caller's again then. `busy` is called every `every` until it returns
// false or throws; then `cancel` once and, when the work still runs
// `cut_after` later, `cut` once. An exception of `work` is rethrown. When
// no thread can be started, `work` runs on the calling thread, unwatched.
BusyWaitOutcome wait_while_busy(const BusyWaitCalls& calls, BusyWaitTimes times = {});

}  // namespace host::db
