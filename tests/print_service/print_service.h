#pragma once
// The machine's print service (CUPS) for printing tests: used when it
// runs, started (as root) when it does not and stopped again by the object
// that started it; cups-pdf queues made for a test and removed with it.
// One test process at a time holds the service (a lock file), so tests in
// parallel neither stop it under each other nor see each other's queues.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace print_test {

// Standard output and error of a shell command, and whether it exited 0.
std::pair<bool, std::string> shell(const std::string& command);

class PrintService {
 public:
  PrintService();
  ~PrintService();
  PrintService(const PrintService&) = delete;
  PrintService& operator=(const PrintService&) = delete;

  // Empty when the service is there; else why the tests must skip.
  const std::string& unavailable() const { return unavailable_; }

  // A cups-pdf queue named after `name` and this process, with `ppd` (the
  // driver's own when empty); removed when this object goes.
  std::string add_queue(const std::string& name, const std::filesystem::path& ppd = {});
  // A name no queue has.
  std::string unknown_queue() const { return prefix_ + "unknown"; }

  // cups-pdf's driver, whose A4 printable area a test may narrow.
  static std::filesystem::path driver_ppd();
  // The file cups-pdf wrote for job `job` ("QUEUE-N"), once the job is
  // done; empty when none came.
  static std::filesystem::path printed_file(const std::string& job);

 private:
  std::string unavailable_;
  pid_t started_{0};
  int lock_{-1};
  std::string prefix_;
  std::vector<std::string> queues_;
};

}  // namespace print_test
