#!/bin/sh
# Every label of a large generated sheet run, read back from its PDF
# (mutool's structured text): no patient name below 8 pt and no record,
# bed, administration or validity below 7 pt. The test suite runs the same
# check on a smaller database; this is the full-size run.
#
#   bench/run_label_floors_bench.sh [ROWS] [BUILD_DIR]     (defaults: 100000, build)
set -eu

rows=${1:-100000}
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${2:-$source_dir/build}

cmake --build "$build_dir" --target tests_apps
export QT_QPA_PLATFORM=offscreen TZ=UTC LC_ALL=C.UTF-8 VMQ_LABEL_FLOOR_ROWS="$rows"
start=$(date +%s)
"$build_dir/bin/tests_apps" --gtest_filter='LabelFloors.*'
echo "$rows administrations: every label read back in $(( $(date +%s) - start )) s"
