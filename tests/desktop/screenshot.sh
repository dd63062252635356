#!/bin/sh
# Takes the desktop screenshots on a private X server.
# Usage: screenshot.sh PROGRAM OUTPUT_DIR             (the desktop_screenshot test)
#        screenshot.sh --docs [BUILD_DIR]            (renews the images in docs/)
set -eu
if [ "${1:-}" = "--docs" ]; then
  root=$(cd "$(dirname "$0")/../.." && pwd)
  build=${2:-$root/build}
  exec "$0" "$build/bin/desktop_screenshot" "$root/docs"
fi
program=$1
out=$2
mkdir -p "$out"
VMQ_XVFB_ARGS="-dpi 96" bash "$(dirname "$0")/with_x_server.sh" 1280x1024 env QT_QPA_PLATFORM=xcb "$program" "$out"
rm -rf "$out/preview-pages"
