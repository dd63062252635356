#pragma once
// A system log of a test's own: a datagram socket bound at a path (the
// journal's or syslog's, under a test root) whose datagrams a thread keeps,
// so a run's records can be read back and no test needs the machine's log.
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_system_log {

class SystemLogStub {
 public:
  // Binds `socket` (its folder made), readable and writable by everyone.
  explicit SystemLogStub(std::filesystem::path socket);
  ~SystemLogStub();
  SystemLogStub(const SystemLogStub&) = delete;
  SystemLogStub& operator=(const SystemLogStub&) = delete;

  // Every datagram taken so far, in order.
  std::vector<std::string> datagrams() const;
  // Waits until `count` datagrams have come (a send is done before the
  // sender goes on, the reading thread may still be on its way).
  std::vector<std::string> wait_for(std::size_t count) const;

 private:
  void drain();

  std::filesystem::path socket_;
  int fd_{-1};
  int stop_[2]{-1, -1};
  mutable std::mutex mutex_;
  mutable std::condition_variable arrived_;
  std::vector<std::string> datagrams_;
  std::thread reader_;
};

}  // namespace test_system_log
