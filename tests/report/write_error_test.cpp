// A full disk or a file size limit while an output is written: a clear
// message naming the file and the reason, the existing file kept, nothing
// temporary left. The writer runs in a child process whose files may not
// grow past a limit (SIGXFSZ ignored, so writes fail with EFBIG), which
// needs no privileges; as root a tiny tmpfs gives ENOSPC as well.
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>

#include "host/report/engine/report_error.h"
#include "host/report/engine/system_error_text.h"
#include "host/report/pages/paged_document.h"
#include "host/report/pages/paged_outputs.h"
#include "report_fixture.h"

namespace report_test {
namespace {

// Runs `write` in a child, with files limited to `limit` bytes from the
// moment `limit_now` is called; gives the error the child met, or "" when
// it succeeded.
std::string in_child(const std::function<void(const std::function<void()>& limit_now)>& write, rlim_t limit) {
  int channel[2];
  if (::pipe(channel) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    std::string message;
    try {
      write([limit] {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit bound{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &bound);
      });
    } catch (const std::exception& error) {
      message = error.what();
      if (message.empty()) message = "?";
    }
    const auto written = ::write(channel[1], message.data(), message.size());
    ::_exit(written == static_cast<ssize_t>(message.size()) ? 0 : 3);
  }
  ::close(channel[1]);
  std::string message;
  char buffer[512];
  for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
    message.append(buffer, static_cast<std::size_t>(n));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child ended with " << status;
  return message;
}

class WriteErrors : public ReportTest {
 protected:
  struct Output {
    const char* what;
    const char* name;  // in the output folder
    // A paged output writes a document read before the limit. None: the
    // output streams the rows under the limit, formatted and written on a
    // thread of its own, so that thread meets the error.
    std::function<void(host::report::PagedDocument&, const std::filesystem::path&)> write;
  };
  static std::vector<Output> paged_outputs() {
    return {
        {"PDF (save as, print to PDF)", "mapa.pdf",
         [](auto& document, const auto& target) { host::report::save_pdf(document, target); }},
        {"PNG pages", "pages",
         [](auto& document, const auto& target) { host::report::save_png_pages(document, target, 150); }},
    };
  }
  static std::vector<Output> streamed_outputs() { return {{"CSV", "mapa.csv", {}}, {"XLSX", "mapa.xlsx", {}}}; }
  // Rows enough that the CSV outgrows its file's buffer (1 MiB) while the
  // rows are written, not only when the file is closed.
  static constexpr int kStreamedRows = 16000;

  // Writes each output into `folder` with its files limited, and checks
  // what must hold of a failed write there.
  void expect_failure_kept_nothing(const std::vector<Output>& outputs, const std::filesystem::path& folder,
                                   rlim_t limit, const std::string& reason) {
    for (const auto& output : outputs) {
      SCOPED_TRACE(output.what);
      const auto target = folder / output.name;
      const bool is_folder = std::string(output.name) == "pages";
      if (is_folder) {
        std::filesystem::create_directories(target);
        write_file(target / "page-0001.png", "previous");
      } else {
        write_file(target, "previous");
      }
      const auto message = in_child(
          [&](const std::function<void()>& limit_now) {
            auto run = context();
            if (!output.write) {
              // The limit starts once the first rows have come: before
              // them the engine sorts the month, and a sort larger than its
              // cache goes to a temporary file of the engine's own, which
              // the limit would cut first. What is tested is the output.
              bool limited = false;
              run.progress = [&](std::int64_t rows) {
                if (rows > 0 && !limited) {
                  limit_now();
                  limited = true;
                }
                return true;
              };
              host::report::save_report(definition_, run, target);
              if (!limited) throw std::logic_error("the run never reported its rows, so nothing was limited");
              return;
            }
            host::report::PagedDocument document(definition_, run);
            limit_now();
            output.write(document, target);
          },
          limit);
      ASSERT_FALSE(message.empty()) << "the write succeeded";
      EXPECT_NE(message.find(reason), std::string::npos) << message;
      EXPECT_NE(message.find(target.string()), std::string::npos) << message;
      if (is_folder) {
        EXPECT_EQ(read_file(target / "page-0001.png"), "previous");
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(target))
          names.push_back(entry.path().filename().string());
        EXPECT_EQ(names, std::vector<std::string>{"page-0001.png"}) << "a staging folder or a page stayed";
      } else {
        EXPECT_EQ(read_file(target), "previous");
      }
      std::vector<std::string> left;
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
      for (const auto& name : left) {
        const bool known = name == "mapa.pdf" || name == "pages" || name == "mapa.csv" || name == "mapa.xlsx";
        EXPECT_TRUE(known || name.starts_with("fixture-")) << name << " left behind";
      }
    }
  }
};

TEST_F(WriteErrors, FileSizeLimitIsReportedWithTheFileAndReason) {
  use_database(1200);
  expect_failure_kept_nothing(paged_outputs(), dir_.path(), 16 * 1024, host::report::system_error_text(EFBIG));
  use_database(kStreamedRows);
  expect_failure_kept_nothing(streamed_outputs(), dir_.path(), 16 * 1024, host::report::system_error_text(EFBIG));
}

TEST_F(WriteErrors, FullFileSystemIsReportedWithTheFileAndReason) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
  const auto small = dir_ / "small";
  std::filesystem::create_directories(small);
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "tmpfs: " << std::strerror(errno);
  struct Unmount {
    std::filesystem::path path;
    ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
  } unmount{small};
  use_database(1200);
  expect_failure_kept_nothing(paged_outputs(), small, RLIM_INFINITY, host::report::system_error_text(ENOSPC));
  use_database(kStreamedRows);
  expect_failure_kept_nothing(streamed_outputs(), small, RLIM_INFINITY, host::report::system_error_text(ENOSPC));
}

TEST_F(WriteErrors, SpoolThatCanNotGrowStopsTheRunClearly) {
  use_database(1200);
  TempDir spool;
  const auto message = in_child(
      [&](const std::function<void()>& limit_now) {
        auto run = context();
        run.spool_directory = spool.path();
        limit_now();
        host::report::save_report(definition_, run, dir_ / "mapa.pdf");
      },
      1024);
  EXPECT_NE(message.find(host::report::system_error_text(EFBIG)), std::string::npos) << message;
  EXPECT_NE(message.find(spool.path().string()), std::string::npos) << message;
  EXPECT_TRUE(spool.names().empty()) << "the spool's folder stayed";
  EXPECT_FALSE(std::filesystem::exists(dir_ / "mapa.pdf"));
}

}  // namespace
}  // namespace report_test
