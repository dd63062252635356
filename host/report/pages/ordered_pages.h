#pragma once
// Pages made on several threads and taken in page order: each thread takes
// the next `run` pages not yet handed out (neighbouring pages repeat each
// other's texts, which its caches then keep), no further than `ahead`
// pages past the one taken last, so the pages waiting to be taken stay few
// however slow their taker is. A thread's failure is rethrown to the taker, and the
// threads stop once the object goes (after the page each is making).
#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace host::report::detail {

template <typename Page>
class OrderedPages {
 public:
  // `make(thread, page)` runs on thread `thread` (0 .. threads - 1) for
  // pages `first` .. `last`.
  OrderedPages(int first, int last, unsigned threads, int run, int ahead, std::function<Page(unsigned, int)> make)
      : make_(std::move(make)),
        next_(first),
        taken_(first),
        last_(last),
        run_(std::max(1, run)),
        ahead_(std::max(run_, ahead)) {
    workers_.reserve(threads);
    for (unsigned thread = 0; thread < threads; ++thread) workers_.emplace_back([this, thread] { work(thread); });
  }
  ~OrderedPages() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    room_.notify_all();
    workers_.clear();  // joins
  }
  OrderedPages(const OrderedPages&) = delete;
  OrderedPages& operator=(const OrderedPages&) = delete;

  // Page `page`, the one after the page taken last: waits for it.
  Page take(int page) {
    std::unique_lock lock(mutex_);
    made_.wait(lock, [&] { return ready_.contains(page) || failure_; });
    const auto found = ready_.find(page);
    if (found == ready_.end()) std::rethrow_exception(failure_);
    Page made = std::move(found->second);
    ready_.erase(found);
    taken_ = page + 1;
    lock.unlock();
    room_.notify_all();
    return made;
  }

 private:
  void work(unsigned thread) {
    for (;;) {
      int from = 0, to = 0;
      {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [&] { return stopping_ || failure_ || next_ > last_ || next_ + run_ <= taken_ + ahead_; });
        if (stopping_ || failure_ || next_ > last_) return;
        from = next_;
        to = std::min(last_, next_ + run_ - 1);
        next_ = to + 1;
      }
      for (int page = from; page <= to; ++page) {
        try {
          Page made = make_(thread, page);
          const std::lock_guard lock(mutex_);
          if (stopping_) return;
          ready_.emplace(page, std::move(made));
        } catch (...) {
          {
            const std::lock_guard lock(mutex_);
            if (!failure_) failure_ = std::current_exception();
          }
          made_.notify_all();
          room_.notify_all();
          return;
        }
        // Only the taker waits for a page made.
        made_.notify_one();
      }
    }
  }

  std::function<Page(unsigned, int)> make_;
  std::mutex mutex_;
  std::condition_variable made_, room_;
  int next_, taken_, last_, run_, ahead_;
  bool stopping_{false};
  std::exception_ptr failure_;
  std::map<int, Page> ready_;
  std::vector<std::jthread> workers_;
};

}  // namespace host::report::detail
