#pragma once
// How many processors this process may keep busy. hardware_concurrency()
// counts the machine's: under `taskset -c 0,1` or a container's CPU quota it
// still says 15, and a thread per "core" then only queues for two.
#include <cstddef>
#include <optional>
#include <string_view>

namespace host::report {

// The smallest of the CPUs in this process's affinity mask and its control
// group's quota (cgroup v2 `cpu.max`, or v1 `cpu.cfs_quota_us`), rounded
// up; at least 1. Read once, at the first call: the thread pools sized
// from it live as long as the process.
std::size_t usable_cpus();
// The same, read now.
std::size_t count_usable_cpus();

// The processors a quota grants: "max 100000" is none (nullopt), "150000
// 100000" is 2; text that is not a quota is none as well.
std::optional<std::size_t> cpus_of_quota(std::string_view cpu_max);
std::optional<std::size_t> cpus_of_quota(long long quota_us, long long period_us);

}  // namespace host::report
