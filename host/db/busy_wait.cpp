#include "host/db/busy_wait.h"

#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace host::db {

BusyWaitOutcome wait_while_busy(const BusyWaitCalls& calls, BusyWaitTimes times) {
  using Clock = std::chrono::steady_clock;
  std::mutex mutex;
  std::condition_variable ended_signal;
  bool ended = false;
  std::exception_ptr work_error;
  // Joined before this returns, on every path: the thread's end is what
  // hands the work's objects back to this thread.
  std::jthread helper;
  try {
    helper = std::jthread([&] {
      try {
        calls.work();
      } catch (...) {
        work_error = std::current_exception();
      }
      const std::lock_guard lock(mutex);
      ended = true;
      ended_signal.notify_one();
    });
  } catch (const std::system_error&) {
    // No thread to be had: the work still runs, as it would without a
    // handler, only the window waits meanwhile.
    calls.work();
    return {};
  }

  BusyWaitOutcome outcome;
  Clock::time_point cancelled_at;
  bool cut = false;
  std::unique_lock lock(mutex);
  while (!ended_signal.wait_for(lock, times.every, [&] { return ended; })) {
    if (cut) continue;
    if (outcome.cancelled) {
      if (Clock::now() - cancelled_at >= times.cut_after) {
        calls.cut();
        cut = true;
      }
      continue;
    }
    // Unlocked: the handler runs a window's events for as long as it likes.
    lock.unlock();
    bool go_on = false;
    try {
      go_on = calls.busy();
    } catch (...) {
      outcome.busy_error = std::current_exception();
    }
    if (!go_on) {
      outcome.cancelled = true;
      cancelled_at = Clock::now();
      calls.cancel();
    }
    lock.lock();
  }
  lock.unlock();
  helper.join();
  if (work_error) std::rethrow_exception(work_error);
  return outcome;
}

}  // namespace host::db
