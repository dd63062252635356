#!/usr/bin/env bash
# Ctrl+C during a long batch report: status 130, no output file, no
# temporary file left next to where it would have gone.
set -uo pipefail
exe="$1" generator="$2" reports="$3" module="$4"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Enough rows that the report is still writing its pages when the signal
# comes: the PDF of a fifth of them can be done before it.
"$generator" --rows 1000000 --out "$work/big.db" > /dev/null || exit 1
mkdir -p "$work/out"
"$exe" report --db "$work/big.db" --from 01/11/2026 --to 31/01/2027 --reports "$reports" --module "$module" \
  --out "$work/out/mapa.pdf" 2> "$work/err" &
pid=$!
# Interrupt once the report is under way (its progress line is out).
for _ in $(seq 1 300); do
  grep -q "rows read" "$work/err" 2>/dev/null && break
  sleep 0.1
done
kill -INT "$pid"
wait "$pid"
status=$?
[[ $status -eq 130 ]] || { echo "status $status, expected 130"; cat "$work/err"; exit 1; }
leftovers="$(ls -A "$work/out")"
[[ -z $leftovers ]] || { echo "left behind: $leftovers"; exit 1; }
grep -q "interrupted" "$work/err" || { echo "no interruption message"; exit 1; }
