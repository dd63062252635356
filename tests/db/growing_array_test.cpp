#include "host/db/growing_array.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace host::db {
namespace {

// Past many growths of its block: every item where it was put, and copies
// that are their own.
TEST(GrowingArray, KeepsEveryItemThroughGrowthCopiesAndMoves) {
  GrowingArray<std::size_t> numbers;
  constexpr std::size_t kCount = 100000;
  for (std::size_t i = 0; i < kCount; ++i) numbers.push_back(i * 3);
  ASSERT_EQ(numbers.size(), kCount);
  for (std::size_t i = 0; i < kCount; i += 997) EXPECT_EQ(numbers[i], i * 3) << i;

  GrowingArray<std::size_t> copy = numbers;
  copy.back() = 7;
  EXPECT_EQ(numbers.back(), (kCount - 1) * 3);
  copy = numbers;
  EXPECT_EQ(copy.back(), (kCount - 1) * 3);

  GrowingArray<std::size_t> moved = std::move(copy);
  EXPECT_EQ(moved.size(), kCount);
  EXPECT_TRUE(copy.empty());  // NOLINT(bugprone-use-after-move): a moved-from array is empty
  copy = std::move(moved);
  EXPECT_EQ(copy[kCount - 1], (kCount - 1) * 3);
}

TEST(GrowingArray, AppendsRunsLongerThanItsBlock) {
  GrowingArray<char> text;
  constexpr std::string_view kShort = "ab";
  text.append(kShort.data(), kShort.size());
  text.append(nullptr, 0);
  const std::string long_run(1000, 'x');
  text.append(long_run.data(), long_run.size());
  ASSERT_EQ(text.size(), 1002U);
  EXPECT_EQ(std::string_view(text.data(), 3), "abx");
  EXPECT_EQ(text[1001], 'x');
}

}  // namespace
}  // namespace host::db
