/*
 * Workers compress the first job not yet started, in place, while it keeps its position in the
 * queue. pop() looks only at the front, so results leave in the order pushed even when a later one
 * is done first. mutex_ guards the queue and the jobs' flags; push() wakes a worker, and a
 * finished job wakes a waiting pop().
 */
#include "host/report/pages/page_stream_compressor.h"

#include <new>

#include "host/report/engine/report_error.h"
#include "host/report/pages/zlib_deflate.h"

namespace host::report::detail {
namespace {

// No memory for the compressor is a PDF that cannot be written, said so in
// the user's words.
template <typename Step>
auto or_refused(Step&& step) {
  try {
    return step();
  } catch (const std::bad_alloc&) {
    throw ReportError("Não foi possível compactar o conteúdo do PDF.");
  }
}

}  // namespace

std::string deflate_stream(const std::string& data, int level) {
  return or_refused([&] { return ZlibDeflate(level).compress(data); });
}

PageStreamCompressor::PageStreamCompressor(int level, unsigned threads) : level_(level) {
  for (unsigned i = 0; i < std::max(threads, 1u); ++i) workers_.emplace_back([this] { work(); });
}

PageStreamCompressor::~PageStreamCompressor() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  // Joins: a compression under way is finished, jobs not started are dropped.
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
  const auto job = std::move(jobs_.front());
  jobs_.pop_front();
  // The job has already left the queue, so after a failure the next pop() goes on with the stream
  // behind it.
  if (job->failure) std::rethrow_exception(job->failure);
  return std::move(job->data);
}

std::size_t PageStreamCompressor::queued() const {
  const std::lock_guard lock(mutex_);
  return jobs_.size();
}

void PageStreamCompressor::work() {
  std::optional<ZlibDeflate> compressor;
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
    // Set under the lock so that no other worker picks the job; until done is set, its data and
    // failure are this thread's alone.
    job->started = true;
    lock.unlock();
    try {
      job->data = or_refused([&] {
        // Made inside the try, so a failed allocation becomes this job's failure and the next job
        // tries again.
        if (!compressor) compressor.emplace(level_);
        return compressor->compress(job->data);
      });
    } catch (...) {
      job->failure = std::current_exception();
    }
    lock.lock();
    job->done = true;
    job_done_.notify_all();
  }
}

}  // namespace host::report::detail
