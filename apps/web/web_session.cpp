/*
 * Feeds one worker process from one thread: post() queues a command, run() takes them in order,
 * and exchange() sends each and reads lines until the reply. Downloads, preview pages and progress
 * that arrive on the way are stored under mutex_ for requests on other threads. Callbacks are
 * called with that mutex released. Report runs also need a slot from the ReportSlots the sessions
 * share. Destruction joins the thread first, then answers what is left in the queues.
 */
#include "apps/web/web_session.h"

#include "apps/web/random_token.h"
#include "base/json_quote.h"

namespace web {

// A free slot wins over `give_up`: when both hold on waking, the slot is taken and the caller owes
// a release().
bool ReportSlots::acquire(const std::atomic<bool>& give_up) {
  std::unique_lock lock(mutex_);
  freed_.wait(lock, [&] { return free_ > 0 || give_up.load(); });
  if (free_ == 0) return false;
  --free_;
  return true;
}

void ReportSlots::wake_all() {
  { const std::lock_guard lock(mutex_); }
  // `give_up` is set without this mutex, so locking it once first covers a waiter that has read
  // the old flag but is not asleep yet; otherwise it could miss this wake-up.
  freed_.notify_all();
}

bool ReportSlots::try_acquire() {
  const std::lock_guard lock(mutex_);
  if (free_ == 0) return false;
  --free_;
  return true;
}

void ReportSlots::release() {
  {
    const std::lock_guard lock(mutex_);
    ++free_;
  }
  freed_.notify_one();
}

WebSession::WebSession(std::string id, std::string csrf, std::string user, std::string address,
                       std::unique_ptr<WorkerProcess> worker, ReportSlots& slots, Clock::time_point now)
    : id_(std::move(id)),
      csrf_(std::move(csrf)),
      user_(std::move(user)),
      address_(std::move(address)),
      worker_(std::move(worker)),
      slots_(slots),
      last_activity_(now) {
  thread_ = std::thread([this] { run(); });
}

WebSession::~WebSession() {
  {
    const std::lock_guard lock(mutex_);
    closing_ = true;
  }
  wake_.notify_all();
  // A worker waiting on a dialog hears of it through its input closing, one
  // running a report through the interrupt that cancels it; its reply then
  // ends the job the thread is on.
  worker_->close_input();
  cancel_report();
  stop_waiting_ = true;  // a run still waiting for a report worker waits no more
  slots_.wake_all();
  // Has to come before the loops and the reset below, since the thread uses jobs_, the waiters and
  // worker_ until it returns.
  thread_.join();
  // Jobs still queued, and waiting pollers, are answered, so no request
  // stays suspended.
  for (auto& job : jobs_) job.done(R"({"closed":true})");
  for (auto& waiter : progress_waiters_) waiter(R"({"closed":true})");
  worker_.reset();
}

bool WebSession::post(std::string command, bool runs_report, Done done, Clock::time_point now) {
  {
    const std::lock_guard lock(mutex_);
    // On false `done` is dropped without being called, so the caller has to answer the request
    // itself.
    if (closing_ || worker_gone_) return false;
    // Only a posted command counts as activity; polling for progress does not.
    last_activity_ = now;
    jobs_.push_back({std::move(command), runs_report, std::move(done)});
  }
  wake_.notify_one();
  return true;
}

void WebSession::cancel_report() const {
  const std::lock_guard lock(mutex_);
  // A Cancelar that comes while the run's event still waits its turn is
  // kept by the worker until that event has been answered.
  if (busy_ || !jobs_.empty()) worker_->interrupt();
}

WebSession::Clock::time_point WebSession::last_activity() const {
  const std::lock_guard lock(mutex_);
  return last_activity_;
}

bool WebSession::busy() const {
  const std::lock_guard lock(mutex_);
  return busy_ || !jobs_.empty();
}

bool WebSession::closed() const {
  const std::lock_guard lock(mutex_);
  return closing_ || worker_gone_;
}

std::optional<Download> WebSession::take_download(const std::string& token) {
  const std::lock_guard lock(mutex_);
  for (auto it = downloads_.begin(); it != downloads_.end(); ++it)
    if (same_token(it->first, token)) {
      // Moved out and erased under one lock, so two requests with the same token cannot both get
      // the file.
      Download download = std::move(it->second);
      downloads_.erase(it);
      return download;
    }
  return std::nullopt;
}

std::optional<std::string> WebSession::preview_page(const std::string& token, int page) const {
  const std::lock_guard lock(mutex_);
  for (const auto& [known, pages] : previews_)
    if (same_token(known, token)) {
      // Pages count from 1: with three pages, 1 to 3 give pages[0] to pages[2], and 0 or 4 give
      // nothing.
      if (page < 1 || page > static_cast<int>(pages.size())) return std::nullopt;
      return pages[static_cast<std::size_t>(page - 1)];
    }
  return std::nullopt;
}

std::string WebSession::progress_json() const {
  return R"({"seq":)" + std::to_string(progress_seq_) + R"(,"progress":)" + (progress_.empty() ? "null" : progress_) +
         R"(,"running":)" + (busy_ ? "true" : "false") + R"(,"waiting":)" + (waiting_ ? "true" : "false") + "}";
}

bool WebSession::wait_progress(std::uint64_t after, Done answer) {
  std::string now;
  {
    const std::lock_guard lock(mutex_);
    if (closing_ || worker_gone_) return false;
    // Nothing newer: wait for it (a run about to start, or the sweeper's
    // next round), whether or not a command is with the worker yet.
    if (progress_seq_ <= after) {
      progress_waiters_.push_back(std::move(answer));
      return true;
    }
    now = progress_json();
  }
  answer(std::move(now));
  return true;
}

void WebSession::release_waiters() {
  std::vector<Done> waiters;
  std::string now;
  {
    const std::lock_guard lock(mutex_);
    // The swap lets each waiter be answered once, while a poll arriving meanwhile joins the new
    // list. The sequence number is not raised here, so a poller that passed 4 may get 4 back.
    waiters.swap(progress_waiters_);
    now = progress_json();
  }
  for (auto& waiter : waiters) waiter(now);
}

// `line` is {"progress":{...}}: the object is kept, the line's wrapper not.
void WebSession::publish_progress(std::string line) {
  {
    const std::lock_guard lock(mutex_);
    const auto start = line.find(':');
    // For {"progress":{"n":1}} the first colon is at 11 and the size is 20, so the 7 characters
    // from 12 are kept: {"n":1}.
    progress_ = line.substr(start + 1, line.size() - start - 2);
    ++progress_seq_;
  }
  release_waiters();
}

void WebSession::run() {
  while (true) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return closing_ || !jobs_.empty(); });
      if (closing_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
      // Set under the same lock that pops the job, so busy() sees no gap between queued and
      // running.
      busy_ = true;
    }
    std::string reply = exchange(job);
    {
      const std::lock_guard lock(mutex_);
      busy_ = false;
      progress_.clear();
      ++progress_seq_;
    }
    release_waiters();  // the run is over: pollers stop
    job.done(std::move(reply));
  }
}

std::string WebSession::exchange(const Job& job) {
  // Gives the slot back on each way out of the function, but only once `slots` is set, so a run
  // that never got one releases none.
  struct Slot {
    ReportSlots* slots;
    ~Slot() {
      if (slots != nullptr) slots->release();
    }
  } slot{nullptr};
  if (job.runs_report) {
    if (!slots_.try_acquire()) {
      // Told to the page, which says why nothing happens yet.
      {
        const std::lock_guard lock(mutex_);
        waiting_ = true;
        ++progress_seq_;
      }
      release_waiters();
      const bool taken = slots_.acquire(stop_waiting_);
      {
        const std::lock_guard lock(mutex_);
        waiting_ = false;
        ++progress_seq_;
      }
      release_waiters();
      if (!taken) return R"({"closed":true})";  // the session closes meanwhile
    }
    slot.slots = &slots_;
  }
  if (!worker_->send(job.command)) {
    const std::lock_guard lock(mutex_);
    worker_gone_ = true;
    return R"({"closed":true})";
  }
  std::string downloads;
  std::string pages;
  std::string preview_token;
  std::string designer = "null";
  while (auto line = worker_->receive()) {
    if (line->starts_with("F\t")) {
      const auto tab = line->find('\t', 2);
      if (tab == std::string::npos) continue;
      const std::string token = random_token();
      // With "/tmp/a.pdf" and "a.pdf" the second tab is at 12, so the path is the 10 characters
      // from 2 and the name is the rest.
      Download download{line->substr(2, tab - 2), line->substr(tab + 1)};
      downloads += downloads.empty() ? "" : ",";
      downloads += R"({"url":"/download/)" + token + R"(","name":)" + base::json_quote(download.name) + "}";
      const std::lock_guard lock(mutex_);
      downloads_.emplace(token, std::move(download));
      continue;
    }
    if (line->starts_with("D\t")) {
      designer = line->substr(2);
      continue;
    }
    if (line->starts_with(R"({"progress":)")) {
      publish_progress(std::move(*line));
      continue;
    }
    if (line->starts_with("P\t")) {
      const std::lock_guard lock(mutex_);
      // The pages of one command share one token. The number in the URL is the list's size after
      // the push, so the first page is 1, as preview_page() counts.
      if (preview_token.empty()) preview_token = random_token();
      auto& list = previews_[preview_token];
      list.push_back(line->substr(2));
      pages += pages.empty() ? "" : ",";
      pages += "\"/preview/" + preview_token + "/" + std::to_string(list.size()) + ".png\"";
      continue;
    }
    // A line with none of the prefixes above is the reply and ends the exchange. It and `designer`
    // go in unquoted, so the worker has to send them as JSON.
    return R"({"reply":)" + *line + R"(,"downloads":[)" + downloads + R"(],"preview":[)" + pages + R"(],"designer":)" +
           designer + "}";
  }
  const std::lock_guard lock(mutex_);
  worker_gone_ = true;
  return R"({"closed":true})";
}

}  // namespace web
