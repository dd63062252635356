#pragma once
// A print service (CUPS) of the test's own for printing tests: a cupsd
// with its configuration, spool and socket in a temporary folder, which
// this process and the programs it starts reach through CUPS_SERVER (and
// CUPS_SERVERROOT for the client's own files), so no queue, default
// printer or option of the machine is seen, and tests in parallel each
// have their own; cups-pdf queues made for a test and removed with it.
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
  std::filesystem::path folder_;
  pid_t started_{0};
  std::string prefix_;
  std::vector<std::string> queues_;
  std::vector<std::pair<std::string, std::string>> saved_environment_;  // name, value ("\0" unset)
};

}  // namespace print_test
