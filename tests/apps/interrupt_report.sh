#!/usr/bin/env bash
# Ctrl+C during a batch report that is writing its output: status 130, no
# output file, no temporary file left next to where it would have gone.
#
# The run is held (hold_staging_file.so, preloaded) from the moment its
# staging file exists until the signal has been sent, so it is under way
# when the signal comes however fast the machine is.
set -uo pipefail
exe="$1" database="$2" reports="$3" module="$4" hold="$5"
work="$(mktemp -d)"
trap 'kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
mkfifo "$work/release"
mkdir -p "$work/out"
# A sanitizer build's runtime must otherwise be the first library loaded.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
VMQ_TEST_HOLD_FIFO="$work/release" LD_PRELOAD="$hold" \
  "$exe" report --db "$database" --from 01/11/2026 --to 31/01/2027 --reports "$reports" --module "$module" \
  --out "$work/out/mapa.pdf" 2>"$work/err" &
pid=$!

# The program's own sign that the report is writing: its staging file.
staging=""
for _ in $(seq 1 600); do
  staging="$(find "$work/out" -name '.vmq-report-*' -print -quit)"
  [[ -n $staging ]] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [[ -z $staging ]]; then
  echo "fixture: the run never created its staging file (it ended or stalled before writing):"
  cat "$work/err"
  exit 1
fi

kill -INT "$pid"
# Let the held run go on; it must now see the interruption and stop.
echo >"$work/release"
wait "$pid"
status=$?
pid=""
[[ $status -eq 130 ]] || { echo "status $status, expected 130"; cat "$work/err"; exit 1; }
leftovers="$(ls -A "$work/out")"
[[ -z $leftovers ]] || { echo "left behind: $leftovers"; exit 1; }
grep -q "interrupted" "$work/err" || { echo "no interruption message"; cat "$work/err"; exit 1; }
