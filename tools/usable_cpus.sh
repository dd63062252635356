#!/usr/bin/env bash
# The processors this shell may keep busy: its affinity (nproc) or, when
# lower, its control group's CPU quota. Build and test jobs use it, so a
# 2-CPU container on a 15-core host runs 2 at a time, not 15.
set -uo pipefail
cpus="$(nproc)"
quota_of() {  # QUOTA PERIOD -> processors, rounded up; nothing for "max"
  [[ $1 =~ ^[0-9]+$ && $2 =~ ^[0-9]+$ && $1 -gt 0 && $2 -gt 0 ]] || return 1
  echo $(((($1 + $2 - 1) / $2)))
}
while IFS=: read -r _ controllers path; do
  q=""
  if [[ -z $controllers ]]; then
    read -r max period 2>/dev/null <"/sys/fs/cgroup$path/cpu.max" && q="$(quota_of "$max" "$period")"
  elif [[ ,$controllers, == *,cpu,* ]]; then
    for mount in /sys/fs/cgroup/cpu /sys/fs/cgroup/cpu,cpuacct; do
      if [[ -r $mount$path/cpu.cfs_quota_us ]]; then
        q="$(quota_of "$(<"$mount$path/cpu.cfs_quota_us")" "$(<"$mount$path/cpu.cfs_period_us")")"
        break
      fi
    done
  fi
  [[ -n $q ]] && ((q < cpus)) && cpus="$q"
done </proc/self/cgroup
echo "$((cpus > 0 ? cpus : 1))"
