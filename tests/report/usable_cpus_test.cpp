/*
 * Checks the number of processors the program counts as usable, from two sides. A CPU quota, given
 * as text or as two numbers, is turned into a count with plain inputs, while the count for the
 * running system is taken after the thread's affinity has been narrowed to one processor. A scope
 * object puts the affinity back.
 */
#include "host/report/engine/usable_cpus.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <optional>
#include <string>

namespace {

using host::report::count_usable_cpus;
using host::report::cpus_of_quota;

TEST(UsableCpus, QuotaTextGrantsWholeProcessorsRoundedUp) {
  // Each text is a quota and then its period: 150000 of 100000 is one and a half processors and
  // gives 2, 50000 gives 1.
  const struct {
    std::string text;
    std::optional<std::size_t> cpus;
  } cases[] = {
      {"max 100000", std::nullopt}, {"200000 100000", 2},       {"150000 100000", 2},        {"50000 100000", 1},
      {"100000 100000", 1},         {"1600000 100000", 16},     {"", std::nullopt},          {"200000", std::nullopt},
      {"-1 100000", std::nullopt},  {"200000 0", std::nullopt}, {"2x 100000", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(cpus_of_quota(c.text), c.cpus) << '"' << c.text << '"';
  EXPECT_EQ(cpus_of_quota(-1, 100000), std::nullopt);  // v1's "no quota"
  EXPECT_EQ(cpus_of_quota(250000, 100000), std::size_t{3});
}

// Restores the affinity the test found, whatever the test's outcome.
class AffinityScope {
 public:
  AffinityScope() { ok_ = ::sched_getaffinity(0, sizeof saved_, &saved_) == 0; }
  ~AffinityScope() {
    // Skipped when the mask could not be read, since saved_ would then still be empty.
    if (ok_) ::sched_setaffinity(0, sizeof saved_, &saved_);
  }
  bool ok() const { return ok_; }
  const cpu_set_t& saved() const { return saved_; }

 private:
  cpu_set_t saved_{};
  bool ok_{false};
};

TEST(UsableCpus, FollowTheAffinityMaskNotTheMachine) {
  AffinityScope scope;
  ASSERT_TRUE(scope.ok());
  // Processor 0 may be outside the mask this process was given, so the test takes the first one
  // that is in it.
  int first = 0;
  while (first < CPU_SETSIZE && !CPU_ISSET(first, &scope.saved())) ++first;
  ASSERT_LT(first, CPU_SETSIZE);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(count_usable_cpus(), 1u);
}

}  // namespace
