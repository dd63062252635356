#!/bin/sh
# The report's outputs beside what a developer would write instead, on the
# same rows, each pair run in turn RUNS times (default 3), each command a
# process of its own timed by /usr/bin/time; prints each command's median
# wall and CPU seconds and peak RSS, and the median of the pairs' wall-time
# ratios (report ÷ peer: under 1, the report is quicker).
#
#   bench/run_peer_bench.sh [--runs N] [--build BUILD_DIR]
#
# Peers, each skipped with a note when it is missing (this script installs
# nothing; the Debian packages that provide them are named):
#   - a reportlab canvas loop, drawString for each cell    (python3-reportlab), 1,000,000 rows generated
#   - reportlab's platypus LongTable                        (python3-reportlab), 100,000 rows generated
#   - weasyprint on the report's own HTML                   (weasyprint), 10,000 rows generated
# The sqlite3 shell's CSV and a bare libxlsxwriter loop are run by
# run_report_bench.sh (report_bench's "sqlite3" and "bare-xlsx"), psql's
# \copy by run_server_report_bench.sh.
set -eu

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$source_dir/build
runs=3
while [ $# -gt 0 ]; do
  case $1 in
    --build) build_dir=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "usage: $0 [--runs N] [--build BUILD_DIR]" >&2; exit 2 ;;
  esac
done
work_dir=${VMQ_BENCH_DIR:-$build_dir/bench-out}/peers
mkdir -p "$work_dir"
if [ ! -x /usr/bin/time ]; then
  echo "run_peer_bench: /usr/bin/time (Debian package time) is needed to measure" >&2
  exit 1
fi

if [ ! -f "$build_dir/build.ninja" ] && [ ! -f "$build_dir/Makefile" ]; then
  cmake -G Ninja -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build_dir" --target generate_prescriptions vmq35000 Pkg_VMQ35000 >/dev/null

export QT_QPA_PLATFORM=offscreen TZ=UTC LC_ALL=C.UTF-8
definition=$source_dir/data/reports/VMQ350.json
program=$build_dir/bin/vmq35000

database() {
  db=$work_dir/prescriptions-$1.db
  [ -f "$db" ] || "$build_dir/bin/generate_prescriptions" --rows "$1" --branches 1 --out "$db" >/dev/null
  echo "$db"
}

# The first python3 on the path that has module $1, else /usr/bin/python3
# (Debian's modules), else nothing.
python_with() {
  for python in python3 /usr/bin/python3; do
    if command -v "$python" >/dev/null 2>&1 && "$python" -c "import $1" >/dev/null 2>&1; then
      echo "$python"
      return
    fi
  done
}

median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One timed run of "$@": appends "wall cpu peak_kib" to $measure_file.
timed() {
  /usr/bin/time -f "%e %U %S %M" -o "$work_dir/time.txt" "$@" >/dev/null 2>"$work_dir/stderr.txt" || {
    echo "  failed: $* (see $work_dir/stderr.txt)" >&2
    return 1
  }
  awk '{ printf "%s %.2f %s\n", $1, $2 + $3, $4 }' "$work_dir/time.txt" >>"$measure_file"
}

# pair NAME "REPORT COMMAND" "PEER COMMAND": RUNS runs of each, in turn.
pair() {
  name=$1
  rm -f "$work_dir/a.txt" "$work_dir/b.txt"
  i=0
  while [ $i -lt "$runs" ]; do
    measure_file=$work_dir/a.txt timed sh -c "$2" || return 0
    measure_file=$work_dir/b.txt timed sh -c "$3" || return 0
    i=$((i + 1))
  done
  a_wall=$(cut -d' ' -f1 "$work_dir/a.txt" | median); b_wall=$(cut -d' ' -f1 "$work_dir/b.txt" | median)
  a_cpu=$(cut -d' ' -f2 "$work_dir/a.txt" | median); b_cpu=$(cut -d' ' -f2 "$work_dir/b.txt" | median)
  a_peak=$(cut -d' ' -f3 "$work_dir/a.txt" | median); b_peak=$(cut -d' ' -f3 "$work_dir/b.txt" | median)
  ratio=$(paste -d' ' "$work_dir/a.txt" "$work_dir/b.txt" | awk '$4 > 0 { print $1 / $4 }' | median)
  printf '%-44s report %7.2f s %7.2f cpu %7.1f MiB | peer %7.2f s %7.2f cpu %7.1f MiB | report ÷ peer %s\n' \
    "$name" "$a_wall" "$a_cpu" "$(echo "$a_peak" | awk '{ print $1 / 1024 }')" \
    "$b_wall" "$b_cpu" "$(echo "$b_peak" | awk '{ print $1 / 1024 }')" "$ratio"
}

skip() { printf '%-44s skipped: %s\n' "$1" "$2"; }

range="--from 01/01/1900 --to 31/12/2999"
reportlab=$(python_with reportlab)
if [ -n "$reportlab" ]; then
  db=$(database 1000000)
  pair "map PDF, 1M rows: reportlab canvas loop" \
    "exec '$program' report --db '$db' $range --out '$work_dir/map.pdf'" \
    "exec '$reportlab' '$source_dir/bench/peers/reportlab_map.py' canvas '$db' '$definition' '$work_dir/canvas.pdf'"
  db=$(database 100000)
  pair "map PDF, 100k rows: reportlab platypus table" \
    "exec '$program' report --db '$db' $range --out '$work_dir/map.pdf'" \
    "exec '$reportlab' '$source_dir/bench/peers/reportlab_map.py' platypus '$db' '$definition' '$work_dir/platypus.pdf'"
else
  skip "map PDF: reportlab" "no python3 with reportlab (python3-reportlab)"
fi

if command -v weasyprint >/dev/null 2>&1; then
  db=$(database 10000)
  "$program" report --db "$db" $range --out "$work_dir/map.html" >/dev/null
  pair "map PDF, 10k rows: weasyprint on its HTML" \
    "exec '$program' report --db '$db' $range --out '$work_dir/map.pdf'" \
    "exec weasyprint '$work_dir/map.html' '$work_dir/weasyprint.pdf'"
else
  skip "map PDF: weasyprint" "no weasyprint (weasyprint)"
fi
