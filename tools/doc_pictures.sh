#!/usr/bin/env bash
# The administration guide's pictures (docs/*.png): preview pages the
# program renders (96 dpi) on the bundled sample, for the 22:00-06:00
# window: the sheet page and the roll label of December 2026 that show a
# parenteral feed beside enteral ones, and the first page of the summary
# and of the bottles of the nights of 03/12 and 04/12/2026. Run it after a
# change to what a label or a summary prints, and commit the pictures.
#
#   tools/doc_pictures.sh [BUILD_DIR]     (default: build)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath "${1:-$root/build}")"
program="$build/bin/vmq35000"
[[ -x $program ]] || { echo "doc_pictures: no $program: build first" >&2; exit 1; }
work="$(mktemp -d "${TMPDIR:-/tmp}/vmq-doc-pictures.XXXXXX")"
trap 'rm -rf -- "$work"' EXIT
mkdir -m 700 "$work/runtime"
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work/runtime" TZ=UTC LC_ALL=C.UTF-8

# Each preview needs a system log to take its record; a machine (a
# container) without journald or syslog gets the build's own.
preview() {  # VARIANT FROM TO FOLDER
  local run=("$program" report --db "$build/data/sample.db" --branch 0001 --variant "$1" --from "$2" --to "$3"
    --time-from 22:00 --time-to 06:00 --preview "$4")
  if [[ -S /dev/log || -S /run/systemd/journal/socket ]]; then
    "${run[@]}" >/dev/null
  else
    mkdir -p "$work/log"
    "$build/bin/vmq_test_system_log" "$work/log" "${run[@]}" >/dev/null
  fi
}

# The first page whose label holds TEXT, as the PDF of the same run says.
page_with() {  # VARIANT TEXT
  local pdf="$work/find.pdf" run
  run=("$program" report --db "$build/data/sample.db" --branch 0001 --variant "$1" --from 01/12/2026
    --to 31/12/2026 --time-from 22:00 --time-to 06:00 --out "$pdf")
  if [[ -S /dev/log || -S /run/systemd/journal/socket ]]; then "${run[@]}" >/dev/null; else
    mkdir -p "$work/log"
    "$build/bin/vmq_test_system_log" "$work/log" "${run[@]}" >/dev/null
  fi
  local pages page
  pages="$(pdfinfo "$pdf" | sed -n 's/^Pages: *//p')"
  for ((page = 1; page <= pages; page++)); do
    if [[ $(pdftotext -f "$page" -l "$page" "$pdf" -) == *"$2"* ]]; then
      echo "$page"
      return
    fi
  done
  echo "doc_pictures: no page of \"$1\" holds \"$2\"" >&2
  exit 1
}

picture() {  # FOLDER PAGE TARGET
  cp "$(printf '%s/page-%04d.png' "$1" "$2")" "$root/docs/$3"
  echo "docs/$3: page $2"
}

sheet_page="$(page_with "Etiquetas de administração" "Via: ")"
roll_page="$(page_with "Etiquetas de administração em rolo" "Via: ")"
preview "Etiquetas de administração" 01/12/2026 31/12/2026 "$work/sheet"
preview "Etiquetas de administração em rolo" 01/12/2026 31/12/2026 "$work/roll"
preview "Consolidado para preparo" 03/12/2026 04/12/2026 "$work/summary"
preview "Frascos para preparo" 03/12/2026 04/12/2026 "$work/bottles"
picture "$work/sheet" "$sheet_page" labels-sheet.png
picture "$work/roll" "$roll_page" labels-roll.png
picture "$work/summary" 1 summary-page.png
picture "$work/bottles" 1 bottles-page.png
