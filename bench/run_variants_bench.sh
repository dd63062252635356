#!/bin/sh
# The bundled variants of VMQ350 over a generated database of N
# administrations: the preparation summary (rows read per second; its CSV
# and PDF are a few lines per time and diet) and the administration labels
# (in PDF, rows per second are labels per second). Each measurement runs in
# its own process, as in run_report_bench.sh.
#
#   bench/run_variants_bench.sh [ROWS] [BUILD_DIR]     (defaults: 100000, build)
set -eu

rows=${1:-100000}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${2:-$source_dir/build}
work_dir=${VMQ_BENCH_DIR:-$build_dir/bench-out}

if [ ! -f "$build_dir/build.ninja" ] && [ ! -f "$build_dir/Makefile" ]; then
  cmake -G Ninja -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build_dir" --target generate_prescriptions report_bench query_floor

mkdir -p "$work_dir"
db="$work_dir/prescriptions-$rows.db"
if [ ! -f "$db" ]; then
  "$build_dir/bin/generate_prescriptions" --rows "$rows" --branches 1 --out "$db"
fi

export QT_QPA_PLATFORM=offscreen TZ=UTC LC_ALL=C.UTF-8
for variant in "1:Consolidado para preparo" "2:Etiquetas de administração"; do
  number=${variant%%:*}
  echo
  echo "VMQ350.$number ${variant#*:} over $rows administrations ($db)"
  "$build_dir/bin/report_bench" --db "$db" --definition "$source_dir/data/reports/VMQ350.$number.json" \
    --out-dir "$work_dir" --branch 0001 --only "${VMQ_BENCH_ONLY:-floor,csv,pdf}"
done
