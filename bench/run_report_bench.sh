#!/bin/sh
# Builds the benchmark tools, generates a prescription database of N
# administrations and measures each report output against two baselines on
# the same statement: the sqlite3 shell's CSV export and a bare loop over
# SQLite's C API. Each measurement runs in its own process; the peak memory
# is that process's ru_maxrss.
#
#   bench/run_report_bench.sh [ROWS] [BUILD_DIR]     (defaults: 1000000, build)
set -eu

rows=${1:-1000000}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${2:-$source_dir/build}
work_dir=${VMQ_BENCH_DIR:-$build_dir/bench-out}

if [ ! -f "$build_dir/build.ninja" ] && [ ! -f "$build_dir/Makefile" ]; then
  cmake -G Ninja -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build_dir" --target generate_prescriptions report_bench report_format_bench

mkdir -p "$work_dir"
db="$work_dir/prescriptions-$rows.db"
if [ ! -f "$db" ]; then
  "$build_dir/bin/generate_prescriptions" --rows "$rows" --branches 1 --out "$db"
fi

export QT_QPA_PLATFORM=offscreen TZ=UTC LC_ALL=C.UTF-8
echo
echo "VMQ350 over $rows administrations ($db)"
"$build_dir/bin/report_bench" --db "$db" --definition "$source_dir/data/reports/VMQ350.json" \
  --out-dir "$work_dir" --branch 0001 ${VMQ_BENCH_ONLY:+--only "$VMQ_BENCH_ONLY"}
echo
echo "Formatting cost per value"
"$build_dir/bin/report_format_bench" --benchmark_min_time=0.2
