#!/usr/bin/env bash
# Runs a command on a virtual X screen of the given size under a real
# window manager (openbox), which frames, places and activates the windows
# as a desktop does; the offscreen platform does none of that.
#
#   with_window_manager.sh WIDTHxHEIGHT COMMAND [ARGUMENTS...]
set -euo pipefail

size="${1:?usage: $0 WIDTHxHEIGHT COMMAND...}"
shift
for tool in Xvfb openbox xprop; do
  command -v "$tool" >/dev/null || { echo "with_window_manager: $tool is not installed (tools/setup.sh)" >&2; exit 1; }
done

# The window manager's user settings stay the test's own.
home="$(mktemp -d)"
export HOME="$home" XDG_RUNTIME_DIR="$home/run"
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"

# The X server picks a free display itself and writes its number once it
# accepts clients (`-displayfd`): `xvfb-run -a` guesses a free number from
# lock files, and two tests starting at once can guess the same one.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$home/display" 2>"$home/xvfb.log" &
xvfb=$!
wm=
stop() {
  [[ -n $wm ]] && { kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null || true; }
  kill "$xvfb" 2>/dev/null
  wait "$xvfb" 2>/dev/null || true
  rm -rf "$home"
}
trap stop EXIT
# A guard of 30 s against a server that never comes up.
for _ in $(seq 300); do
  [[ -s $home/display ]] && break
  kill -0 "$xvfb" 2>/dev/null || break
  sleep 0.1
done
[[ -s $home/display ]] || { echo "with_window_manager: Xvfb did not start: $(cat "$home/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$home/display")"

# The window manager reads its own package's configuration and theme,
# whatever folders the suite gives the program under test.
XDG_CONFIG_DIRS=/etc/xdg XDG_DATA_DIRS=/usr/share openbox --sm-disable &
wm=$!
# Ready once it names itself on the root window.
for _ in $(seq 300); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" ||
  { echo "with_window_manager: openbox did not start" >&2; exit 1; }
QT_QPA_PLATFORM=xcb "$@"
