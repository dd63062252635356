#pragma once
// Pages painted, encoded and written by a few threads at once. Each thread
// paints with a painter of its own (a replay of the run, a layout, shaped
// texts, an image), so the threads share nothing but the queue of page
// numbers; the caller's thread only hands the pages out in order.

#include <condition_variable>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host/report/pages/paged_document.h"

namespace host::report::detail {

class PageFileWriter {
 public:
  using MakePainter = std::function<std::unique_ptr<PagedDocument::ImagePainter>()>;
  // The pages go into `folder` (a private staging folder); each of
  // `threads` threads calls `make_painter` once, on itself.
  PageFileWriter(std::filesystem::path folder, MakePainter make_painter, std::size_t threads);
  ~PageFileWriter();  // waits for the threads; errors not yet taken are dropped
  PageFileWriter(const PageFileWriter&) = delete;
  PageFileWriter& operator=(const PageFileWriter&) = delete;

  // One thread a core, and no more than keep their page images (of
  // `image_bytes` each) and encoding buffers within 96 MiB: a page at 600
  // dpi is hundreds of MiB. At least one, at most kMaxThreads.
  static std::size_t threads_for(std::size_t image_bytes);
  // The same for a machine of `cores` cores (0: unknown).
  static std::size_t threads_for(std::size_t image_bytes, std::size_t cores);
  static constexpr std::size_t kMaxThreads = 64;

  // Queues page `page`, painted and written as a new PNG file at `path`
  // (messages name `shown`); waits while the queue is full. Throws the
  // first error of an earlier page.
  void write(int page, std::filesystem::path path, std::filesystem::path shown);
  // Waits for every page; throws the first error.
  void finish();

 private:
  struct Job {
    int page;
    std::filesystem::path path, shown;
  };
  void work();
  void rethrow_locked();

  std::filesystem::path folder_;
  MakePainter make_painter_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  std::size_t busy_{0};
  bool stopping_{false};
  std::exception_ptr error_;
  std::vector<std::jthread> threads_;
};

}  // namespace host::report::detail
