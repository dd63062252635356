/*
 * Checks that make_private_directory gives a new folder with mode 0700 under the given parent, or
 * an empty path and the errno value. The fixture makes its parent folder through the same
 * function, so a failure there stops each test before its body. TearDown removes the parent with
 * all that the tests made in it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "base/private_directory.h"

namespace {

namespace fs = std::filesystem;

class PrivateDirectoryTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto made = base::make_private_directory(fs::path(testing::TempDir()), "base-test-");
    ASSERT_FALSE(made.path.empty()) << made.error;
    parent_ = made.path;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(parent_, ignored);
  }
  fs::path parent_;
};

TEST_F(PrivateDirectoryTest, IsTheOwnersAloneWhateverTheUmask) {
  // A umask of 0700 strips the owner's own bits from a plain mkdir, so asking for mode 0700 at
  // creation is not enough to pass.
  for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0700}}) {
    // The umask belongs to the whole process, so it is put back before the first ASSERT, which may
    // return early.
    const mode_t before = ::umask(mask);
    const auto made = base::make_private_directory(parent_, "run-");
    ::umask(before);
    ASSERT_FALSE(made.path.empty()) << made.error;
    EXPECT_EQ(made.parent, parent_);
    EXPECT_EQ(made.path.parent_path(), parent_);
    EXPECT_TRUE(made.path.filename().string().starts_with("run-")) << made.path;
    struct stat info {};
    ASSERT_EQ(::stat(made.path.c_str(), &info), 0);
    // The mask 07777 also takes in the set-id and sticky bits, so none of them may be set either.
    EXPECT_EQ(info.st_mode & 07777, S_IRWXU) << "umask " << mask;
  }
}

TEST_F(PrivateDirectoryTest, EachCallMakesAFolderOfItsOwn) {
  const auto first = base::make_private_directory(parent_, "run-");
  const auto second = base::make_private_directory(parent_, "run-");
  ASSERT_FALSE(first.path.empty());
  ASSERT_FALSE(second.path.empty());
  EXPECT_NE(first.path, second.path);
}

TEST_F(PrivateDirectoryTest, AMissingParentIsReportedWithItsReason) {
  const auto missing = parent_ / "missing";
  const auto made = base::make_private_directory(missing, "run-");
  EXPECT_TRUE(made.path.empty());
  EXPECT_EQ(made.parent, missing);
  EXPECT_EQ(made.error, ENOENT);
}

}  // namespace
