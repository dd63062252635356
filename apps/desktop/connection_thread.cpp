/*
 * Runs queued tasks one at a time on a worker thread while the caller waits in short intervals and
 * may cancel. One mutex and one condition variable guard the shared state: the queue and the flags
 * for running, stopping and ended. run queues a task and polls its done flag; run_here_if_idle
 * claims the running flag itself, which holds the worker back. The worker has its own reference to
 * the state, so it can outlive the ConnectionThread object.
 */
#include "apps/desktop/connection_thread.h"

#include <utility>

namespace desktop {

struct ConnectionThread::Job {
  std::function<void()> task;
  bool done{false};
  std::exception_ptr error;
};

struct ConnectionThread::State {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::shared_ptr<Job>> jobs;
  bool running{false};  // a job, or a caller's call in run_here_if_idle
  bool stopping{false};
  bool ended{false};
  bool given_up{false};  // a wait gave a job up: nobody waits for the end

  void work() {
    std::unique_lock lock(mutex);
    for (;;) {
      // Stopping does not drop queued jobs: the wait ends with an empty queue only when stopping
      // is set, and that is what leaves the loop.
      changed.wait(lock, [this] { return (!jobs.empty() && !running) || (stopping && jobs.empty() && !running); });
      if (jobs.empty()) break;
      std::shared_ptr<Job> job = std::move(jobs.front());
      jobs.pop_front();
      running = true;
      lock.unlock();
      std::exception_ptr error;
      try {
        job->task();
      } catch (...) {
        error = std::current_exception();
      }
      // What the task captured goes here, on the client's own thread.
      job->task = nullptr;
      lock.lock();
      running = false;
      // Error and done change under the lock, so a waiter that sees done also sees the error.
      job->error = std::move(error);
      job->done = true;
      changed.notify_all();
    }
    ended = true;
    changed.notify_all();
  }
};

ConnectionThread::ConnectionThread() : state_(std::make_shared<State>()) {
  // Captures the shared state and not `this`, which a detached thread would outlive.
  thread_ = std::thread([state = state_] { state->work(); });
}

ConnectionThread::~ConnectionThread() {
  std::unique_lock lock(state_->mutex);
  state_->stopping = true;
  state_->changed.notify_all();
  // Once a job was given up the three seconds are not spent.
  const bool ended =
      !state_->given_up && state_->changed.wait_for(lock, std::chrono::seconds(3), [this] { return state_->ended; });
  lock.unlock();
  if (ended) {
    thread_.join();
  } else {
    // Its state is its own (shared): it ends when the server answers.
    thread_.detach();
  }
}

std::shared_ptr<ConnectionThread::Job> ConnectionThread::queue(std::function<void()> task) {
  auto job = std::make_shared<Job>();
  job->task = std::move(task);
  const std::lock_guard lock(state_->mutex);
  state_->jobs.push_back(job);
  state_->changed.notify_all();
  return job;
}

void ConnectionThread::post(std::function<void()> task) { queue(std::move(task)); }

bool ConnectionThread::run_here_if_idle(const std::function<void()>& call) {
  {
    const std::lock_guard lock(state_->mutex);
    if (state_->running || !state_->jobs.empty()) return false;
    // Claimed under the same lock as the test, so no job can start in between.
    state_->running = true;
  }
  // Releases the flag when the call throws too; left set, it would block the worker for good.
  struct Release {
    State& state;
    ~Release() {
      const std::lock_guard lock(state.mutex);
      state.running = false;
      state.changed.notify_all();
    }
  } release{*state_};
  call();
  return true;
}

ThreadWaitOutcome ConnectionThread::run(std::function<void()> task, const ThreadWaitCalls& calls,
                                        ThreadWaitTimes times) {
  using Clock = std::chrono::steady_clock;
  const std::shared_ptr<Job> job = queue(std::move(task));
  ThreadWaitOutcome outcome;
  Clock::time_point cancelled_at;
  bool cut = false;
  std::unique_lock lock(state_->mutex);
  while (!state_->changed.wait_for(lock, times.every, [&job] { return job->done; })) {
    if (outcome.cancelled) {
      const auto since = Clock::now() - cancelled_at;
      // With the default times the cut comes about 1200 ms after the cancel and giving up at about
      // 2400 ms, checked every 50 ms.
      if (!cut && since >= times.cut_after) {
        lock.unlock();
        calls.cut();
        lock.lock();
        cut = true;
      } else if (cut && since >= times.cut_after + times.give_up_after) {
        outcome.given_up = true;
        state_->given_up = true;
        return outcome;
      }
      continue;
    }
    // Unlocked: the handler runs a window's events for as long as it likes.
    lock.unlock();
    bool go_on = false;
    try {
      go_on = calls.busy();
    } catch (...) {
      // Kept for the outcome instead of thrown, since the task is still running; it counts as a
      // cancel.
      outcome.busy_error = std::current_exception();
    }
    if (!go_on) {
      outcome.cancelled = true;
      cancelled_at = Clock::now();
      calls.cancel();
    }
    lock.lock();
  }
  // A cancelled task that threw ends here as well: the caller then gets the exception, not the
  // outcome.
  if (job->error) std::rethrow_exception(job->error);
  return outcome;
}

}  // namespace desktop
