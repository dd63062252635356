#!/usr/bin/env bash
# The main job on the bundled sample database: the map of the current
# month, all services and diets, for the session's branch, saved as
# out/VMQ350.pdf. The program opens the sample moved to the current month,
# so the map has rows whatever the date.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
first="$(date +01/%m/%Y)"
last="$(date -d "$(date +%Y-%m-01) +1 month -1 day" +%d/%m/%Y)"
mkdir -p out
./build/bin/vmq35000 report --from "$first" --to "$last" --out out/VMQ350.pdf
