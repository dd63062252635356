#!/usr/bin/env bash
# The service search at scale, whole processes side by side: the headless
# driver's search (open the screen, "Lista", the search button, confirm)
# and the desktop list's first paint, each against the sqlite3 shell
# running the screen's lookup statement on the same file.
# Usage: bench/run_search_bench.sh [SERVICES] [BUILD_DIR] [RUNS]
set -euo pipefail

services="${1:-100000}"
build="${2:-build}"
runs="${3:-5}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

db="$work/services.db"
cp "$build/data/sample.db" "$db"
chmod u+w "$db"
sqlite3 "$db" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $services)
               INSERT INTO SERVICO SELECT printf('Z%06d', i), 'Serviço de teste ' || i, '0001', 'D', '1' FROM n;"
lookup="SELECT CDSERVFILI, NMSERVICO FROM SERVICO WHERE (CDFILIAL = '0001') AND (IDTIPOSERV = 'D')
        AND (IDTPSERVHOSP = '1') ORDER BY CDSERVFILI"
printf 'open\nclick rbtListaServico\nchoose none\nclick btpServico\n' > "$work/search.txt"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work"

# The median wall time of a command, in seconds, after one warm-up run. A
# command that fails stops the bench: its time would measure nothing.
median() {
  local times=()
  if ! "$@" > /dev/null 2> "$work/stderr"; then
    echo "run_search_bench: failed: $*" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
  for ((i = 0; i < runs; i++)); do
    local start end
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1
    end=$(date +%s.%N)
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')")
  done
  printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p"
}

raw=$(median sqlite3 "$db" "$lookup")
drive=$(median sh -c "exec '$build/bin/vmq35000' drive --db '$db' < '$work/search.txt'")
paint=$(median "$build/bin/search_dialog_bench" "$db")

printf '%s services, median of %s runs\n\n' "$services" "$runs"
printf '| work | wall s | ratio to the lookup |\n|---|---|---|\n'
printf '| sqlite3 shell, the lookup (baseline) | %.3f | 1.00 |\n' "$raw"
ratio() { awk -v a="$1" -v b="$raw" 'BEGIN { printf "%.2f", a / b }'; }
printf '| vmq35000 drive: the service search | %.3f | %s |\n' "$drive" "$(ratio "$drive")"
printf '| desktop: the list to its first paint | %.3f | %s |\n' "$paint" "$(ratio "$paint")"
