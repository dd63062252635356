#pragma once
// One logged-in browser: its worker process, its tokens, and the thread
// that talks to the worker. HTTP handlers hand it commands and are told
// the answer through a callback, so no HTTP thread ever waits on a report.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "apps/web/worker_process.h"

namespace web {

// Report runs at once across every session; a session waiting for a slot
// waits on its own thread only.
class ReportSlots {
 public:
  explicit ReportSlots(int count) : free_(count) {}
  // Waits for a free slot, unless `give_up` becomes true (and wake_all()
  // is called); false when it gave up.
  bool acquire(const std::atomic<bool>& give_up);
  // Takes a slot only when one is free now.
  bool try_acquire();
  void release();
  void wake_all();

 private:
  std::mutex mutex_;
  std::condition_variable freed_;
  int free_;
};

struct Download {
  std::string path;
  std::string name;
};

class WebSession {
 public:
  using Clock = std::chrono::steady_clock;
  using Done = std::function<void(std::string reply)>;

  WebSession(std::string id, std::string csrf, std::string user, std::string address,
             std::unique_ptr<WorkerProcess> worker, ReportSlots& slots, Clock::time_point now);
  ~WebSession();
  WebSession(const WebSession&) = delete;
  WebSession& operator=(const WebSession&) = delete;

  const std::string& id() const { return id_; }
  const std::string& csrf() const { return csrf_; }
  const std::string& user() const { return user_; }
  const std::string& address() const { return address_; }

  // Queues a command for the worker; `done` runs on the session's thread
  // with the reply as the page reads it. False when the session is closing.
  bool post(std::string command, bool runs_report, Done done, Clock::time_point now);
  // Cancels the report the worker runs now, if any.
  void cancel_report() const;
  // When the page last sent something; a session busy with a command is
  // never idle, however long its report runs.
  Clock::time_point last_activity() const;
  bool busy() const;
  bool closed() const;

  // What a running command said of its progress, newer than `after`:
  // `answer` gets {"seq":N,"progress":{...}|null,"running":bool,
  // "waiting":bool (for a free report worker)} now when
  // there is news, else once there is (or when release_waiters() is
  // called). False when the session is closing.
  bool wait_progress(std::uint64_t after, Done answer);
  // Answers every waiting request with what there is, so none waits long.
  void release_waiters();

  // One-time: the file is handed out once, then forgotten.
  std::optional<Download> take_download(const std::string& token);
  std::optional<std::string> preview_page(const std::string& token, int page) const;

 private:
  struct Job {
    std::string command;
    bool runs_report{false};
    Done done;
  };
  void run();
  std::string exchange(const Job& job);
  std::string progress_json() const;  // with mutex_ held
  void publish_progress(std::string line);

  std::string id_;
  std::string csrf_;
  std::string user_;
  std::string address_;
  std::unique_ptr<WorkerProcess> worker_;
  ReportSlots& slots_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool closing_{false};
  bool worker_gone_{false};
  bool busy_{false};     // a command is with the worker
  bool waiting_{false};  // its run waits for a free report worker
  std::atomic<bool> stop_waiting_{false};
  Clock::time_point last_activity_;
  std::map<std::string, Download> downloads_;
  std::uint64_t progress_seq_{0};
  std::string progress_;  // the worker's last progress object, or empty
  std::vector<Done> progress_waiters_;
  std::map<std::string, std::vector<std::string>> previews_;
  std::thread thread_;
};

}  // namespace web
