#!/bin/sh
# Builds the benchmark tools, generates prescription databases of the given
# sizes and measures each report output against the baselines on the same
# statement, in the same run: the sqlite3 shell's CSV export, a bare loop
# over SQLite's C API writing CSV, a bare libxlsxwriter constant-memory
# loop and a bare QPdfWriter/QPainter loop, and every output against the
# floor: the statement's steps alone (query_floor). Each measurement runs in a
# process of its own; the peak memory is that process's ru_maxrss. Prints,
# for each size, the measurements and the table of ratios.
#
#   bench/run_report_bench.sh [ROWS ...] [--build BUILD_DIR]   (defaults: 100000 1000000 3000000, build)
set -eu

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=$source_dir/build
sizes=""
cores=""
while [ $# -gt 0 ]; do
  case $1 in
    --build) build_dir=$2; shift 2 ;;
    --cores) cores=$2; shift 2 ;;
    *) sizes="$sizes $1"; shift ;;
  esac
done
sizes=${sizes:-100000 1000000 3000000}
work_dir=${VMQ_BENCH_DIR:-$build_dir/bench-out}

if [ ! -f "$build_dir/build.ninja" ] && [ ! -f "$build_dir/Makefile" ]; then
  cmake -G Ninja -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build_dir" --target generate_prescriptions report_bench query_floor

only=${VMQ_BENCH_ONLY:-}
if [ -z "$only" ] && ! command -v sqlite3 >/dev/null 2>&1; then
  echo "run_report_bench: no sqlite3 shell (Debian package sqlite3): its CSV export is skipped"
  only=floor,capi,bare-xlsx,bare-pdf,csv,xlsx,html,pdf,png,preview
fi
pinned=""
if [ -n "$cores" ]; then
  # The first N processors of this script's own affinity, as taskset lists them.
  allowed=$(taskset -cp $$ | sed 's/.*: //')
  list=$(echo "$allowed" | tr ',' '\n' | awk -F- '{ if (NF == 2) for (c = $1; c <= $2; c++) print c; else print $1 }' | head -n "$cores" | paste -sd,)
  echo "run_report_bench: on processors $list"
  pinned="taskset -c $list"
fi

export QT_QPA_PLATFORM=offscreen TZ=UTC LC_ALL=C.UTF-8
for rows in $sizes; do
  mkdir -p "$work_dir/$rows"
  db="$work_dir/prescriptions-$rows.db"
  if [ ! -f "$db" ]; then
    "$build_dir/bin/generate_prescriptions" --rows "$rows" --branches 1 --out "$db"
  fi
  echo
  echo "VMQ350 over $rows administrations ($db)"
  $pinned "$build_dir/bin/report_bench" --db "$db" --definition "$source_dir/data/reports/VMQ350.json" \
    --out-dir "$work_dir/$rows" --branch 0001 ${only:+--only "$only"}
done
if [ -x "$build_dir/bin/report_format_bench" ]; then
  echo
  echo "Formatting cost per value"
  "$build_dir/bin/report_format_bench" --benchmark_min_time=0.2
fi
