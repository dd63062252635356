#!/bin/sh
# Takes the desktop screenshots on a private X server.
# Usage: screenshot.sh XVFB_RUN PROGRAM OUTPUT_DIR   (the desktop_screenshot test)
#        screenshot.sh --docs [BUILD_DIR]            (renews the images in docs/)
set -eu
if [ "${1:-}" = "--docs" ]; then
  root=$(cd "$(dirname "$0")/../.." && pwd)
  build=${2:-$root/build}
  exec "$0" "$(command -v xvfb-run)" "$build/bin/desktop_screenshot" "$root/docs"
fi
xvfb_run=$1
program=$2
out=$3
mkdir -p "$out"
"$xvfb_run" -a -s "-screen 0 1280x1024x24 -dpi 96" env QT_QPA_PLATFORM=xcb "$program" "$out"
rm -rf "$out/preview-pages"
