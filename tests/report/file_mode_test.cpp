// Saved reports are ordinary files of the user's: a new one follows the
// umask, a replaced one keeps its mode, and any name the file system takes
// can be saved.
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "report_fixture.h"

// Every umask() call of this process, the report engine's included, passes
// here: setting the process-wide mask to learn it races every other
// thread's new files, so the engine must never do it.
namespace {
std::atomic<int> umask_calls{0};
}
extern "C" mode_t umask(mode_t mask) noexcept {
  ++umask_calls;
  return static_cast<mode_t>(::syscall(SYS_umask, mask));
}

namespace report_test {
namespace {

mode_t mode_of(const std::filesystem::path& file) {
  struct stat info {};
  EXPECT_EQ(::stat(file.c_str(), &info), 0);
  return info.st_mode & 07777;
}

class FileMode : public ReportTest {};

TEST_F(FileMode, NewFilesFollowTheUmaskAndReplacedOnesKeepTheirMode) {
  const mode_t previous = ::umask(077);
  auto run = context();
  const auto fresh = dir_ / "novo.csv";
  host::report::save_report(definition_, run, fresh);
  EXPECT_EQ(mode_of(fresh), 0600U);

  ::umask(022);
  const auto kept = dir_ / "mantido.csv";
  host::report::save_report(definition_, run, kept);
  ::chmod(kept.c_str(), 0640);
  host::report::save_report(definition_, run, kept);
  EXPECT_EQ(mode_of(kept), 0640U);
  ::umask(previous);
}

TEST_F(FileMode, SavingLeavesTheProcessUmaskAlone) {
  auto run = context();
  const int before = umask_calls;
  host::report::save_report(definition_, run, dir_ / "sem-umask.csv");
  EXPECT_EQ(umask_calls - before, 0);
}

TEST_F(FileMode, TheLongestNameTheFileSystemTakesCanBeSaved) {
  const auto file = dir_ / (std::string(251, 'a') + ".csv");  // 255 bytes
  auto run = context();
  host::report::save_report(definition_, run, file);
  EXPECT_TRUE(std::filesystem::exists(file));
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
    EXPECT_EQ(entry.path().filename().string().rfind(".vmq-report-", 0), std::string::npos) << entry.path();
}

}  // namespace
}  // namespace report_test
