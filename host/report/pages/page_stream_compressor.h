#pragma once
// Deflate (zlib format, as PDF's FlateDecode reads it) for a document's
// streams: each page's contents compressed on worker threads while the next
// page is laid out, handed back in the order they went in. A page's stream
// is independent of every other, so the threads share nothing but the
// queue.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace host::report::detail {

// Compressed at `level` (libdeflate's 1 .. 12) on the calling thread.
std::string deflate_stream(const std::string& data, int level);

class PageStreamCompressor {
 public:
  PageStreamCompressor(int level, unsigned threads);
  ~PageStreamCompressor();
  PageStreamCompressor(const PageStreamCompressor&) = delete;
  PageStreamCompressor& operator=(const PageStreamCompressor&) = delete;

  void push(std::string data);
  // The oldest stream pushed and not yet taken: waits for it when `wait`,
  // else nullopt while it is not ready. nullopt when none is queued.
  // Rethrows a failure of its compression.
  std::optional<std::string> pop(bool wait);
  std::size_t queued() const;
  unsigned threads() const { return static_cast<unsigned>(workers_.size()); }

 private:
  struct Job {
    std::string data;
    bool started{false}, done{false};
    std::exception_ptr failure;
  };
  void work();

  int level_;
  mutable std::mutex mutex_;
  std::condition_variable work_ready_, job_done_;
  std::deque<std::shared_ptr<Job>> jobs_;
  bool stopping_{false};
  std::vector<std::jthread> workers_;
};

}  // namespace host::report::detail
