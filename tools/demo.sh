#!/usr/bin/env bash
# The main job on the bundled sample database: the map of the current
# month, all services and diets, for the session's branch, saved as
# out/VMQ350.pdf. The program opens the sample moved to the current month,
# so the map has rows whatever the date.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
first="$(date +01/%m/%Y)"
last="$(date -d "$(date +%Y-%m-01) +1 month -1 day" +%d/%m/%Y)"
mkdir -p out
report=(./build/bin/vmq35000 report --from "$first" --to "$last" --out out/VMQ350.pdf)
if [[ -S /dev/log || -S /run/systemd/journal/socket ]]; then
  "${report[@]}"
else
  # Every output needs a system log to take its record; a machine (a
  # container) without journald or syslog gets the build's own for this run.
  echo "demo: no journald or syslog on this machine; the sample report runs with the build's own log" >&2
  log_root="$(mktemp -d)"
  trap 'rm -rf -- "$log_root"' EXIT
  ./build/bin/vmq_test_system_log "$log_root" "${report[@]}"
fi
