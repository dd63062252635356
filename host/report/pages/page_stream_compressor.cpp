/*
 * Compresses strings to zlib format, either at once on the caller's thread or through a queue
 * served by worker threads. push() adds a job at the back, a worker marks it started and later
 * done, and pop() takes only the front one, so results leave in push order even when a later job
 * finishes first. One mutex guards the queue and its flags; the compression itself runs unlocked.
 */
#include "host/report/pages/page_stream_compressor.h"

#include <libdeflate.h>

#include "host/report/engine/report_error.h"

namespace host::report::detail {
namespace {

struct Compressor {
  libdeflate_compressor* handle;
  explicit Compressor(int level) : handle(libdeflate_alloc_compressor(level)) {
    if (handle == nullptr) throw ReportError("Não foi possível compactar o conteúdo do PDF.");
  }
  ~Compressor() { libdeflate_free_compressor(handle); }
  Compressor(const Compressor&) = delete;
  Compressor& operator=(const Compressor&) = delete;
  std::string compress(const std::string& data) const {
    std::string out(libdeflate_zlib_compress_bound(handle, data.size()), '\0');
    const auto size = libdeflate_zlib_compress(handle, data.data(), data.size(), out.data(), out.size());
    if (size == 0) throw ReportError("Não foi possível compactar o conteúdo do PDF.");
    out.resize(size);
    return out;
  }
};

}  // namespace

std::string deflate_stream(const std::string& data, int level) { return Compressor(level).compress(data); }

PageStreamCompressor::PageStreamCompressor(int level, unsigned threads) : level_(level) {
  for (unsigned i = 0; i < std::max(threads, 1u); ++i) workers_.emplace_back([this] { work(); });
}

// Workers see stopping_ before they look for jobs, so jobs not yet started are dropped; clear()
// then joins, waiting for those under way.
PageStreamCompressor::~PageStreamCompressor() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  workers_.clear();
}

void PageStreamCompressor::push(std::string data) {
  auto job = std::make_shared<Job>();
  job->data = std::move(data);
  {
    const std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  work_ready_.notify_one();
}

std::optional<std::string> PageStreamCompressor::pop(bool wait) {
  std::unique_lock lock(mutex_);
  if (jobs_.empty()) return std::nullopt;
  if (!jobs_.front()->done) {
    if (!wait) return std::nullopt;
    job_done_.wait(lock, [this] { return jobs_.front()->done; });
  }
  // Off the queue before any rethrow, so a failed job is reported once and the next pop() moves
  // on.
  const auto job = std::move(jobs_.front());
  jobs_.pop_front();
  if (job->failure) std::rethrow_exception(job->failure);
  return std::move(job->data);
}

std::size_t PageStreamCompressor::queued() const {
  const std::lock_guard lock(mutex_);
  return jobs_.size();
}

void PageStreamCompressor::work() {
  std::optional<Compressor> compressor;
  std::unique_lock lock(mutex_);
  for (;;) {
    std::shared_ptr<Job> job;
    work_ready_.wait(lock, [&] {
      if (stopping_) return true;
      for (const auto& queued : jobs_) {
        if (!queued->started) {
          job = queued;
          return true;
        }
      }
      return false;
    });
    if (!job) return;
    // Claimed before the lock is released, or a second worker would take the same job.
    job->started = true;
    lock.unlock();
    try {
      // Made inside the try: an allocation failure lands in the job for pop() to rethrow, where
      // leaving the thread would end the program.
      if (!compressor) compressor.emplace(level_);
      job->data = compressor->compress(job->data);
    } catch (...) {
      job->failure = std::current_exception();
    }
    lock.lock();
    job->done = true;
    job_done_.notify_all();
  }
}

}  // namespace host::report::detail
