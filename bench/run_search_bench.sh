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

# One command's wall time in seconds.
wall() {
  local start end
  start=$(date +%s.%N)
  "$@" > /dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }'
}

# A warm-up run of each; a command that fails stops the bench: its time
# would measure nothing.
warm_up() {
  if ! "$@" > /dev/null 2> "$work/stderr"; then
    echo "run_search_bench: failed: $*" >&2
    cat "$work/stderr" >&2
    exit 1
  fi
}

lookup_run() { sqlite3 "$db" "$lookup"; }
drive_run() { "$build/bin/vmq35000" drive --db "$db" < "$work/search.txt"; }
paint_run() { "$build/bin/search_dialog_bench" "$db" > "$work/paint.out"; }
qt_run() { "$build/bin/qt_start_bench"; }
# The running desktop's own search button (built with the tests).
button_run() { "$build/bin/desktop_search_bench" "$db" > "$work/button.out"; }
# Either may be missing from a build of an older revision being compared.
have_button=0 have_qt=0
[[ -x "$build/bin/desktop_search_bench" ]] && have_button=1
[[ -x "$build/bin/qt_start_bench" ]] && have_qt=1
warm_up lookup_run
warm_up drive_run
warm_up paint_run
((have_qt)) && warm_up qt_run
((have_button)) && warm_up button_run

# The three in turn, run after run, so that each ratio compares runs made
# moments apart on a machine whose speed drifts; the medians are quoted.
raws=() drives=() paints=() drive_ratios=() paint_ratios=() insides=() inside_ratios=() buttons=() button_ratios=() qts=() qt_ratios=()
for ((i = 0; i < runs; i++)); do
  raw=$(wall lookup_run)
  drive=$(wall drive_run)
  paint=$(wall paint_run)
  inside=$(sed -n 's/^first paint after \([0-9.e-]*\) s$/\1/p' "$work/paint.out")
  if ((have_qt)); then
    qt=$(wall qt_run)
    qts+=("$qt")
    qt_ratios+=("$(awk -v a="$qt" -v b="$raw" 'BEGIN { printf "%.4f", a / b }')")
  fi
  if ((have_button)); then
    button_run
    button=$(sed -n 's/^first paint after \([0-9.e-]*\) s$/\1/p' "$work/button.out")
    buttons+=("$button")
    button_ratios+=("$(awk -v a="$button" -v b="$raw" 'BEGIN { printf "%.4f", a / b }')")
  fi
  raws+=("$raw") drives+=("$drive") paints+=("$paint") insides+=("$inside")
  inside_ratios+=("$(awk -v a="$inside" -v b="$raw" 'BEGIN { printf "%.4f", a / b }')")
  drive_ratios+=("$(awk -v a="$drive" -v b="$raw" 'BEGIN { printf "%.4f", a / b }')")
  paint_ratios+=("$(awk -v a="$paint" -v b="$raw" 'BEGIN { printf "%.4f", a / b }')")
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }

printf '%s services, medians of %s runs (each ratio taken run by run)\n\n' "$services" "$runs"
printf '| work | wall s | ratio to the lookup |\n|---|---|---|\n'
printf '| sqlite3 shell, the lookup (baseline) | %.3f | 1.00 |\n' "$(median "${raws[@]}")"
printf '| vmq35000 drive: the service search | %.3f | %.2f |\n' "$(median "${drives[@]}")" "$(median "${drive_ratios[@]}")"
printf '| desktop: the list to its first paint | %.3f | %.2f |\n' "$(median "${paints[@]}")" "$(median "${paint_ratios[@]}")"
if ((have_qt)); then
  printf '| of which any Qt Widgets process: an empty table to its first paint | %.3f | %.2f |\n' \
    "$(median "${qts[@]}")" "$(median "${qt_ratios[@]}")"
fi
printf '| desktop already running: the lookup to the first paint | %.3f | %.2f |\n' "$(median "${insides[@]}")" \
  "$(median "${inside_ratios[@]}")"
if ((have_button)); then
  printf '| desktop already running: the screen'"'"'s search button to the first paint | %.3f | %.2f |\n' \
    "$(median "${buttons[@]}")" "$(median "${button_ratios[@]}")"
fi
