#!/usr/bin/env bash
# Every test of one build, as CI runs them: starts the throwaway database
# servers (tools/test_servers.sh), runs the ctest preset, stops them again,
# and says which cases skipped and why.
#
#   tools/run_tests.sh PRESET [CTEST_ARGUMENTS...]     (default, asan)
#
# A case that skips fails the run, since it then tested nothing:
# VMQ_ALLOW_SKIP=1 lets cases skip on a machine that cannot run the servers.
# As root the suite runs with site-wide and user settings that would change
# every result of a program that read them (tests/install/
# with_machine_settings.sh, in a private mount namespace). VMQ_JOBS sets the
# number of tests run at once (default: the number of processors).
# VMQ_FAKETIME='2028-02-29 12:00:00' runs the tests (not the servers) with
# the clock starting at that moment (faketime), to show that no test
# depends on today's date.
set -euo pipefail

preset="${1:?usage: $0 PRESET [ctest arguments]}"
shift
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
case "$preset" in default) build=build ;; *) build="build-$preset" ;; esac
jobs="${VMQ_JOBS:-$(bash tools/usable_cpus.sh)}"
allow_skip="${VMQ_ALLOW_SKIP:-0}"

servers=""
# The machine's fixed paths (the site's settings file, the system's logs)
# under a folder of the suite's own, with a syslog listening there: no test
# reads the machine's site file or needs its journal.
system_root="$(mktemp -d "${TMPDIR:-/tmp}/vmq-test-root.XXXXXX")"
chmod 0755 "$system_root"
stop_servers() {
  [[ -z $servers ]] || bash tools/test_servers.sh stop "$servers"
  rm -rf -- "$system_root"
}
trap stop_servers EXIT
trap 'exit 130' INT TERM

eval "$(bash tools/test_servers.sh start)"
servers="${VMQ_TEST_SERVERS_DIR:-}"

absent=()
[[ -n ${VMQ_TEST_PG_DSN:-} ]] || absent+=("PostgreSQL")
[[ -n ${VMQ_TEST_PG_STANDBY_DSN:-} ]] || absent+=("the PostgreSQL standby")
[[ -n ${VMQ_TEST_FB_DSN:-} ]] || absent+=("Firebird")
odbcinst -q -d 2>/dev/null | grep -qx '\[SQLite3\]' || absent+=("unixODBC's SQLite3 driver")
odbcinst -q -d 2>/dev/null | grep -qx '\[PostgreSQL Unicode\]' || absent+=("the PostgreSQL ODBC driver")
if ((${#absent[@]})); then
  list="$(printf '%s, ' "${absent[@]}")"
  if [[ $allow_skip != 1 ]]; then
    echo "run_tests: no ${list%, } for the server cases (see the messages above);" \
         "VMQ_ALLOW_SKIP=1 runs the suite without them, their cases skipping" >&2
    exit 1
  fi
  echo "run_tests: no ${list%, }: their cases skip (VMQ_ALLOW_SKIP=1)" >&2
fi

runner=()
if [[ $(id -u) -eq 0 ]] && unshare --mount --propagation private true 2>/dev/null; then
  runner=(bash tests/install/with_machine_settings.sh "$root")
  echo "run_tests: the suite runs with site-wide and user settings that no test may read"
fi

if [[ -n ${VMQ_FAKETIME:-} ]]; then
  command -v faketime >/dev/null || { echo "run_tests: VMQ_FAKETIME needs faketime (package faketime)" >&2; exit 1; }
  # The multithreaded library: the programs under test run threads. Only
  # the calendar moves: timeouts and waits keep the real monotonic clock.
  export FAKETIME_DONT_FAKE_MONOTONIC=1
  runner+=(faketime -m "$VMQ_FAKETIME")
  echo "run_tests: the tests run with the clock starting at $VMQ_FAKETIME"
fi

mkdir -p "$build/Testing"
console="$build/Testing/run_tests.log"
status=0
"${runner[@]}" "$build/bin/vmq_test_system_log" "$system_root" ctest --preset "$preset" -j "$jobs" "$@" 2>&1 |
  tee "$console" || status=$?

# Each skipped case with its reason: GoogleTest's "Skipped" message, QtTest's
# SKIP line, or the last line of a test that ctest itself counts as skipped
# (a script's status 77).
skipped="$(awk '
  FNR == 1 { file++ }
  file == 1 && /^[0-9]+\/[0-9]+ Test: / { name = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", name); inside = 0; next }
  file == 1 && /^Output:$/ { inside = 1; getline; reason = ""; last = ""; next }
  file == 1 && inside && /<end of output>$/ {
    line = $0; sub(/<end of output>$/, "", line); if (line != "") last = line
    final[name] = last; inside = 0; next
  }
  file == 1 && inside {
    if (want) { reason = $0; want = 0 }
    if ($0 ~ /: Skipped$/) want = 1
    if ($0 ~ /^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)$/) { split($0, f, " "); print f[4] "\t" reason; seen[name] = 1 }
    if ($0 ~ /^SKIP   : /) { line = $0; sub(/^SKIP   : /, "", line); split(line, f, " "); r = line; sub(/^[^ ]+ /, "", r); print f[1] "\t" r; seen[name] = 1 }
    if ($0 != "") last = $0
    next
  }
  file == 2 && /^[ \t]+[0-9]+ - .* \(Skipped\)$/ {
    n = $0; sub(/^[ \t]+[0-9]+ - /, "", n); sub(/ \(Skipped\)$/, "", n)
    if (!(n in seen)) print n "\t" final[n]
  }
' "$build/Testing/Temporary/LastTest.log" "$console" 2>/dev/null || true)"

if [[ -n $skipped ]]; then
  count="$(grep -c . <<<"$skipped")"
  echo "run_tests: $count cases skipped:"
  cut -f2 <<<"$skipped" | sort | uniq -c | sort -rn | sed 's/^/  /'
  # A case that skips tested nothing: every case must run here, as in CI.
  if [[ $allow_skip != 1 ]]; then
    echo "run_tests: $count cases skipped; every case must run (VMQ_ALLOW_SKIP=1 allows it):" >&2
    cut -f1 <<<"$skipped" | sed 's/^/  /' >&2
    ((status != 0)) || status=1
  fi
fi
exit "$status"
