#!/usr/bin/env bash
# Runs a command on a virtual X screen of the given size under a real
# window manager (openbox), which frames, places and activates the windows
# as a desktop does; the offscreen platform does none of that.
#
#   with_window_manager.sh WIDTHxHEIGHT COMMAND [ARGUMENTS...]
set -euo pipefail

size="${1:?usage: $0 WIDTHxHEIGHT COMMAND...}"
shift
for tool in openbox xprop; do
  command -v "$tool" >/dev/null || { echo "with_window_manager: $tool is not installed (tools/setup.sh)" >&2; exit 1; }
done

# The window manager's user settings stay the test's own.
home="$(mktemp -d)"
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_RUNTIME_DIR="$home/run"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"

bash "$(dirname "${BASH_SOURCE[0]}")/with_x_server.sh" "$size" bash -c '
  # The window manager reads its own package'"'"'s configuration and theme,
  # whatever folders the suite gives the program under test.
  XDG_CONFIG_DIRS=/etc/xdg XDG_DATA_DIRS=/usr/share openbox --sm-disable &
  wm=$!
  trap "kill $wm 2>/dev/null; wait $wm 2>/dev/null || true" EXIT
  # Ready once it names itself on the root window (a guard of 30 s against
  # a window manager that never comes up).
  for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
  done
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
    { echo "with_window_manager: openbox did not start" >&2; exit 1; }
  QT_QPA_PLATFORM=xcb "$@"
' with_window_manager "$@"
