#!/usr/bin/env bash
# The web host under loopback clients (bench/web/web_bench.mjs): sessions
# held and their memory, event round trips, reports at once, and each
# output through the server against the batch run. Bounded: at most
# SESSIONS logins, SECONDS of round trips, RUNS pairs a format.
# Usage: bench/run_web_bench.sh [--sessions N] [--clients N] [--seconds S]
#                               [--reports N] [--runs N] [--rows N] [--cores N]
#                               [BUILD_DIR]
# --rows N generates a database of N rows (generate_prescriptions) for the
# per-output figures; --cores N runs server and clients on the first N
# processors this script may use.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
args=() rows="" cores="" build="$root/build"
while (($#)); do
  case "$1" in
    --rows) rows="$2"; shift 2 ;;
    --cores) cores="$2"; shift 2 ;;
    --sessions|--clients|--seconds|--reports|--runs) args+=("$1=$2"); shift 2 ;;
    *) build="$1"; shift ;;
  esac
done
command -v node >/dev/null || { echo "run_web_bench: needs Node.js (package nodejs)" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/vmq-web-bench.XXXXXX")"
trap 'rm -rf -- "$work"' EXIT
if [[ -n $rows ]]; then
  "$build/bin/generate_prescriptions" --rows "$rows" --out "$work/rows.db" \
    --from 2026-12-01 --to 2026-12-31 >/dev/null
  args+=("--db=$work/rows.db")
fi
pin=()
if [[ -n $cores ]]; then
  # The first N processors of this script's own affinity, as taskset lists them.
  cpus="$(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' |
          awk -F- '{ if (NF == 2) for (c = $1; c <= $2; c++) print c; else print $1 }' | head -n "$cores" | paste -sd,)"
  pin=(taskset -c "$cpus")
fi
# Outputs need a system log to take their records: one of the build's.
mkdir -p "$work/root"
export VMQ35000_TEST_ROOT="$work/root" VMQ35000_EXECUTABLE="$build/bin/vmq35000" \
  VMQ_SAMPLE_DB="$build/data/sample.db" VMQ_REPORTS_DIR="$root/data/reports" \
  QT_QPA_PLATFORM=offscreen TZ=UTC LC_ALL=C.UTF-8 HOME="$work"
"${pin[@]}" "$build/bin/vmq_test_system_log" "$work/root" node "$root/bench/web/web_bench.mjs" "${args[@]}"
