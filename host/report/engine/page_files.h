#pragma once
// Page images encoded and written by a few threads while the next pages are
// painted: encoding a page costs several times its painting. Painting
// stays on the caller's thread (the layout and the spool are not shared).
#include <QImage>

#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace host::report::detail {

class PageFileWriter {
 public:
  // The pages go into `folder` (a private staging folder).
  explicit PageFileWriter(std::filesystem::path folder);
  ~PageFileWriter();  // waits for the threads; errors not yet taken are dropped
  PageFileWriter(const PageFileWriter&) = delete;
  PageFileWriter& operator=(const PageFileWriter&) = delete;

  // Queues a page, written as a new PNG file at `path` (messages name `shown`);
  // waits while the queue is full. Throws the first error of an earlier page.
  void write(QImage page, std::filesystem::path path, std::filesystem::path shown);
  // Waits for every page; throws the first error.
  void finish();

 private:
  struct Job {
    QImage page;
    std::filesystem::path path, shown;
  };
  void work();
  void rethrow_locked();

  std::filesystem::path folder_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  std::size_t busy_{0};
  bool stopping_{false};
  std::exception_ptr error_;
  std::vector<std::jthread> threads_;
};

}  // namespace host::report::detail
