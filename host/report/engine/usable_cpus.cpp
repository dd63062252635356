/*
 * Finds how many threads can run at once from the scheduler's affinity mask and the control
 * group's CPU quota, whichever is smaller. Each usable line of /proc/self/cgroup gives a path
 * below /sys/fs/cgroup, where the quota and its period are read. A file that can't be read or
 * parsed counts as no quota, and the affinity count then stands alone.
 */
#include "host/report/engine/usable_cpus.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>
#include <thread>

namespace host::report {
namespace {

std::string first_line(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

std::optional<long long> number(std::string_view text) {
  long long value = 0;
  const auto* end = text.data() + text.size();
  const auto [ptr, error] = std::from_chars(text.data(), end, value);
  // The whole text must be one number, so "max" and an unreadable file's empty line give none.
  // "-1" does parse, and cpus_of_quota turns it away.
  if (error != std::errc{} || ptr != end) return std::nullopt;
  return value;
}

std::size_t affinity_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    if (const int count = CPU_COUNT(&set); count > 0) return static_cast<std::size_t>(count);
  }
  // Reached when the mask can't be read, as on a machine with more CPUs than cpu_set_t holds.
  // hardware_concurrency may answer 0.
  return std::max(1u, std::thread::hardware_concurrency());
}

// The control group of this process, as /proc/self/cgroup names it: the
// unified hierarchy's line ("0::/path") or the v1 cpu controller's.
std::optional<std::size_t> quota_cpus() {
  std::ifstream groups("/proc/self/cgroup");
  std::string line;
  std::optional<std::size_t> found;
  while (std::getline(groups, line)) {
    const auto first = line.find(':');
    const auto second = first == std::string::npos ? first : line.find(':', first + 1);
    if (second == std::string::npos) continue;
    const auto controllers = std::string_view(line).substr(first + 1, second - first - 1);
    // The path is all that follows the second colon, so it may hold colons itself.
    const auto path = line.substr(second + 1);
    std::optional<std::size_t> cpus;
    if (controllers.empty()) {
      cpus = cpus_of_quota(first_line("/sys/fs/cgroup" + path + "/cpu.max"));
    } else if (controllers == "cpu" || controllers.find("cpu,") != std::string_view::npos ||
               controllers.ends_with(",cpu")) {
      for (const char* mount : {"/sys/fs/cgroup/cpu", "/sys/fs/cgroup/cpu,cpuacct"}) {
        const auto quota = number(first_line(std::string(mount) + path + "/cpu.cfs_quota_us"));
        const auto period = number(first_line(std::string(mount) + path + "/cpu.cfs_period_us"));
        if (quota && period) {
          cpus = cpus_of_quota(*quota, *period);
          break;
        }
      }
    }
    // With several hierarchies the tightest quota wins.
    if (cpus) found = found ? std::min(*found, *cpus) : *cpus;
  }
  return found;
}

}  // namespace

std::optional<std::size_t> cpus_of_quota(long long quota_us, long long period_us) {
  if (quota_us <= 0 || period_us <= 0) return std::nullopt;
  // Rounds up: 150000 over 100000 is 249999 / 100000, so 2.
  return static_cast<std::size_t>(std::max<long long>(1, (quota_us + period_us - 1) / period_us));
}

std::optional<std::size_t> cpus_of_quota(std::string_view cpu_max) {
  const auto space = cpu_max.find(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const auto quota = number(cpu_max.substr(0, space));
  const auto period = number(cpu_max.substr(space + 1));
  if (!quota || !period) return std::nullopt;  // "max": no quota
  return cpus_of_quota(*quota, *period);
}

std::size_t count_usable_cpus() {
  const auto quota = quota_cpus();
  return std::max<std::size_t>(1, quota ? std::min(affinity_cpus(), *quota) : affinity_cpus());
}

std::size_t usable_cpus() {
  // Set once, even with concurrent first calls; later quota changes go unseen.
  static const std::size_t cpus = count_usable_cpus();
  return cpus;
}

}  // namespace host::report
