#!/bin/sh
# Takes the desktop screenshots on a private X server.
# Usage: screenshot.sh XVFB_RUN PROGRAM OUTPUT_DIR
set -eu
xvfb_run=$1
program=$2
out=$3
mkdir -p "$out"
exec "$xvfb_run" -a -s "-screen 0 1280x1024x24 -dpi 96" env QT_QPA_PLATFORM=xcb "$program" "$out"
