// The helper-thread wait behind the Qt SQL engines' busy handler: the
// handler runs on the calling thread while the work blocks, a false from
// it (or an exception) asks for the cancel and, when that gets no answer,
// for the cut; it returns only after the work has ended.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "host/db/busy_wait.h"

namespace host::db {
namespace {

using namespace std::chrono_literals;

// A call that blocks until something releases it, as a client library's
// does until the server answers or the connection goes.
class Blocked {
 public:
  void wait() {
    std::unique_lock lock(mutex_);
    released_.wait(lock, [&] { return free_; });
    ended_ = true;
  }
  void release() {
    const std::lock_guard lock(mutex_);
    free_ = true;
    released_.notify_all();
  }
  bool ended() {
    const std::lock_guard lock(mutex_);
    return ended_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool free_{false};
  bool ended_{false};
};

struct HandlerAbort {};

struct Counts {
  std::atomic<int> busy{0};
  std::atomic<int> cancel{0};
  std::atomic<int> cut{0};
};

constexpr BusyWaitTimes kQuick{.every = 10ms, .cut_after = 100ms};

// The answer of a server that takes its time (or wakes up again).
std::jthread release_later(Blocked& blocked, std::chrono::milliseconds after) {
  return std::jthread([&blocked, after] {
    std::this_thread::sleep_for(after);
    blocked.release();
  });
}

enum class Frees { Cancel, Cut, Nothing };

// The work waits on `blocked`; cancel and cut are counted, and the one
// named frees the work, as the engine's answer would.
BusyWaitCalls counted(Blocked& blocked, Counts& counts, std::function<bool()> busy, Frees frees) {
  return {.work = [&blocked] { blocked.wait(); },
          .busy =
              [&counts, busy = std::move(busy)] {
                ++counts.busy;
                return busy();
              },
          .cancel =
              [&blocked, &counts, frees] {
                ++counts.cancel;
                if (frees == Frees::Cancel) blocked.release();
              },
          .cut =
              [&blocked, &counts, frees] {
                ++counts.cut;
                if (frees == Frees::Cut) blocked.release();
              }};
}

TEST(BusyWait, FalseFromTheHandlerCancelsAndTheWaitLastsUntilTheWorkEnds) {
  Blocked blocked;
  Counts counts;
  const auto caller = std::this_thread::get_id();
  const auto busy = [&] {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    return counts.busy < 3;
  };
  const BusyWaitOutcome outcome = wait_while_busy(counted(blocked, counts, busy, Frees::Cancel), kQuick);
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_FALSE(outcome.busy_error);
  EXPECT_TRUE(blocked.ended());
  // Not called again once it said stop.
  EXPECT_EQ(counts.busy, 3);
  EXPECT_EQ(counts.cancel, 1);
  EXPECT_EQ(counts.cut, 0);
}

TEST(BusyWait, ACancelWithoutAnswerIsFollowedByOneCut) {
  Blocked blocked;
  Counts counts;
  const BusyWaitOutcome outcome = wait_while_busy(counted(
                                                      blocked, counts, [] { return false; }, Frees::Cut),
                                                  kQuick);
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_TRUE(blocked.ended());
  EXPECT_EQ(counts.cancel, 1);
  EXPECT_EQ(counts.cut, 1);
}

TEST(BusyWait, AStalledWorkIsCutOnceAndStillWaitedFor) {
  Blocked blocked;
  Counts counts;
  const std::jthread late = release_later(blocked, 400ms);
  wait_while_busy(counted(
                      blocked, counts, [] { return false; }, Frees::Nothing),
                  kQuick);
  EXPECT_TRUE(blocked.ended());
  EXPECT_EQ(counts.cut, 1);
}

TEST(BusyWait, AnExceptionOfTheHandlerCancelsAndIsHandedBack) {
  Blocked blocked;
  Counts counts;
  const BusyWaitOutcome outcome =
      wait_while_busy(counted(
                          blocked, counts, []() -> bool { throw HandlerAbort{}; }, Frees::Cancel),
                      kQuick);
  EXPECT_TRUE(outcome.cancelled);
  ASSERT_TRUE(outcome.busy_error);
  EXPECT_THROW(std::rethrow_exception(outcome.busy_error), HandlerAbort);
  EXPECT_EQ(counts.cancel, 1);
}

TEST(BusyWait, TrueLetsTheWorkFinishWithoutACancel) {
  Blocked blocked;
  Counts counts;
  const std::jthread answer = release_later(blocked, 100ms);
  const BusyWaitOutcome outcome = wait_while_busy(counted(
                                                      blocked, counts, [] { return true; }, Frees::Nothing),
                                                  kQuick);
  EXPECT_FALSE(outcome.cancelled);
  EXPECT_GT(counts.busy, 0);
  EXPECT_EQ(counts.cancel, 0);
  EXPECT_EQ(counts.cut, 0);
}

TEST(BusyWait, AnExceptionOfTheWorkReachesTheCaller) {
  EXPECT_THROW(wait_while_busy({.work = [] { throw std::runtime_error("work"); },
                                .busy = [] { return true; },
                                .cancel = [] {},
                                .cut = [] {}},
                               kQuick),
               std::runtime_error);
}

}  // namespace
}  // namespace host::db
