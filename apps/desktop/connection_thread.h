#pragma once
// One thread that owns a database client and runs, in order, what is
// posted to it. Qt SQL's Firebird and ODBC drivers refuse a connection
// outside the thread that opened it, so their connection is opened, used
// and closed only here, and the window's thread waits for each call
// through a busy handler instead of inside the client library.
//
// A task owns everything it touches (its captures are destroyed on this
// thread once it ran): when the server never answers, the waiting caller
// gives the task up and goes on, and the task ends whenever the client
// library returns, harming nothing of the caller's.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace desktop {

struct ThreadWaitCalls {
  std::function<bool()> busy;    // on the caller's thread, now and then; false cancels
  std::function<void()> cancel;  // the engine's cancel call; must not block
  std::function<void()> cut;     // when the cancel got no answer; must not block
};

struct ThreadWaitTimes {
  std::chrono::milliseconds every{50};
  std::chrono::milliseconds cut_after{1200};
  // After the cut: a client library blocked on a server that never answers
  // returns only when the server does.
  std::chrono::milliseconds give_up_after{1200};
};

struct ThreadWaitOutcome {
  bool cancelled{false};          // busy returned false or threw
  bool given_up{false};           // the task still runs: nothing it holds may be used again
  std::exception_ptr busy_error;  // what busy threw
};

class ConnectionThread {
 public:
  ConnectionThread();
  // Ends the thread once its queue is done; when what is queued does not
  // end soon (a stalled server), the thread is left to end by itself.
  ~ConnectionThread();
  ConnectionThread(const ConnectionThread&) = delete;
  ConnectionThread& operator=(const ConnectionThread&) = delete;

  // Runs `task` there and waits, calling `calls.busy` meanwhile. Rethrows
  // what the task threw, unless the wait was given up.
  ThreadWaitOutcome run(std::function<void()> task, const ThreadWaitCalls& calls, ThreadWaitTimes times = {});
  // Queues `task` without waiting (closing what is no longer used).
  void post(std::function<void()> task);
  // Runs `call` on the caller's thread when the thread has nothing to do,
  // keeping it idle meanwhile; false (and `call` not run) when it is busy.
  bool run_here_if_idle(const std::function<void()>& call);

 private:
  struct Job;
  struct State;
  std::shared_ptr<Job> queue(std::function<void()> task);
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace desktop
